/*
 * Receives calls from the Java side by method name and forwards a chosen head image to the shell.
 * Invoke picks the branch by name and argument count; onSelectHeadImg reads the bytes on the
 * calling thread and posts them to the main thread's queue.
 */
#include "shell/platform/activity_listener.h"

#include <cstdint>
#include <optional>

#include "engine/core/world.h"
#include "shell/platform/device_util.h"

namespace Game::Plat::Android {

ActivityListener::ActivityListener(engine::World& world)
    : engine::JavaProxy(kInterface), world_(world) {}

engine::JavaValue ActivityListener::Invoke(const std::string& method,
                                           const std::vector<engine::JavaValue>& arguments) {
  if (method == "onActivityResult" && arguments.size() == 3) {
    world_.GetLog().Info("onActivityResult");
    return nullptr;
  }
  if (method == "onSelectHeadImg" && arguments.size() == 1) {
    onSelectHeadImg(arguments);
    return nullptr;
  }
  // A known name with the wrong argument count ends here too, for example onSelectHeadImg with two
  // arguments.
  throw engine::JavaException("java.lang.NoSuchMethodError: " + InterfaceName() +
                              " has no method " + method + " with " +
                              std::to_string(arguments.size()) + " arguments");
}

void ActivityListener::onSelectHeadImg(const std::vector<engine::JavaValue>& arguments) {
  // An argument that is no Java object, or a null one, is dropped silently.
  const auto* data = std::get_if<std::shared_ptr<engine::JavaObject>>(&arguments[0]);
  if (data == nullptr || *data == nullptr) return;
  std::optional<std::vector<std::uint8_t>> bytes =
      (*data)->Call<std::optional<std::vector<std::uint8_t>>>("getBytes");
  if (!bytes) return;
  // Lua and the shell's state belong to the main thread.
  world_.GetMainThreadQueue().Post(
      [bytes = std::move(*bytes)] { DeviceUtil::OnSelectHeadImg(bytes); });
}

}  // namespace Game::Plat::Android
