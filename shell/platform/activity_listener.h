#pragma once

#include <string>
#include <vector>

#include "engine/device/java_bridge.h"

namespace engine {
class World;
}

namespace Game::Plat::Android {

// This side of the Java activity listener interface. The Java side calls it on its own threads;
// what reaches the shell is handed to the World's main thread first.
class ActivityListener : public engine::JavaProxy {
 public:
  // The Java interface, in the application's own package.
  static constexpr const char* kInterface = "com.kvo.tarnwick.ActivityListener";

  explicit ActivityListener(engine::World& world);

  // "onActivityResult" (int requestCode, int resultCode, Object data) and "onSelectHeadImg"
  // (Object data, whose getBytes gives the image).
  engine::JavaValue Invoke(const std::string& method,
                           const std::vector<engine::JavaValue>& arguments) override;

 private:
  void onSelectHeadImg(const std::vector<engine::JavaValue>& arguments);

  engine::World& world_;
};

}  // namespace Game::Plat::Android
