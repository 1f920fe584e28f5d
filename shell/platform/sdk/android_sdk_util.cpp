#include "shell/platform/sdk/android_sdk_util.h"

#include "engine/core/world.h"
#include "engine/device/java_bridge.h"

namespace Game::SDK {

namespace {

// The Java class, obtained once per World on first use.
struct SdkClassSlot {
  explicit SdkClassSlot(engine::World& world)
      : SdkClass(world.Service<engine::JavaBridge>(), AndroidSdkUtil::kSdkClassName) {}
  engine::JavaClass SdkClass;
};

engine::JavaClass& SdkClass() { return engine::World::Current().Service<SdkClassSlot>().SdkClass; }

}  // namespace

void AndroidSdkUtil::Bilibili_Login() { SdkClass().CallStatic("Login"); }

void AndroidSdkUtil::Bilibili_Logout() { SdkClass().CallStatic("Logout"); }

void AndroidSdkUtil::Bilibili_NotifyZone(const std::string& roleID, const std::string& roleName) {
  SdkClass().CallStatic("NotifyZone", roleID, roleName);
}

void AndroidSdkUtil::Bilibili_CreateRole(const std::string& roleID, const std::string& roleName) {
  SdkClass().CallStatic("CreateRole", roleID, roleName);
}

}  // namespace Game::SDK
