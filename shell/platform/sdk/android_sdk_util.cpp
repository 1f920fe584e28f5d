/*
 * Turns each channel operation into one static call on the application's Java class, passing the
 * role id before the role name.
 */
#include "shell/platform/sdk/android_sdk_util.h"

#include "engine/device/java_bridge.h"

namespace Game::SDK {

namespace {

// The class handle is made anew for each call, so nothing is kept between calls.
engine::JavaClass SdkClass() { return engine::JavaClass(AndroidSdkUtil::kSdkClassName); }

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
