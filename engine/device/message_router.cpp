/*
 * Queues messages for the main thread, then looks up the named scene object and offers each
 * message to its receiving components, logging a warning if nobody takes it.
 */
#include "engine/device/message_router.h"

#include <fmt/format.h>

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

void MessageRouter::Send(std::string objectName, std::string handler, std::string message) {
  // The strings are owned by the task, but the router is captured by pointer and must outlive it.
  world_.GetMainThreadQueue().Post(
      [this, objectName = std::move(objectName), handler = std::move(handler),
       message = std::move(message)] { Deliver(objectName, handler, message); });
}

void MessageRouter::Deliver(const std::string& objectName, const std::string& handler,
                            const std::string& message) {
  Ref<SceneObject> target = SceneObject::Find(objectName);
  if (target == nullptr) {
    world_.GetLog().Warning(
        fmt::format("SendMessage: no scene object '{}' for {}", objectName, handler));
    return;
  }
  // A copy: a handler may add or remove components.
  const auto components = target->Components();
  bool received = false;
  for (const auto& component : components) {
    auto* receiver = dynamic_cast<MessageReceiver*>(component.get());
    // Checked on each turn, because an earlier handler may have destroyed this component.
    if (receiver == nullptr || component->IsDestroyed()) continue;
    // The call stands left of ||, so later receivers still get the message after one accepts it.
    received = receiver->ReceiveMessage(handler, message) || received;
  }
  if (!received) {
    world_.GetLog().Warning(
        fmt::format("SendMessage: {} has no receiver on '{}'", handler, objectName));
  }
}

}  // namespace engine
