#include "shell/platform/headless_java_side.h"

#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "engine/device/message_router.h"
#include "shell/foundation/global_singleton.h"
#include "shell/platform/android_device.h"
#include "shell/platform/android_wapper.h"

namespace Game::Plat::Android {

namespace {

// The methods that do nothing on such a device, and those whose answer is a fixed value.
constexpr const char* kVoidMethods[] = {
    "init",          "takePhotoUpload",     "pickPhotoUpload", "GoogleLogin",
    "SwitchAccount", "GoogleRequestReview", "WechatLogin",     "WechatShare",
    "SetEvent",      "TouTiao_SetEvent",    "DouYinLogin",     "InitSDK",
};

// The Bilibili channel's helper class: static methods without results.
constexpr const char* kSdkHelpClass = "com.utils.sdk.SDKHelp";
constexpr const char* kSdkHelpMethods[] = {"Login", "Logout", "NotifyZone", "CreateRole"};

}  // namespace

void ScriptHeadlessJavaSide(engine::World& world) {
  auto& bridge = world.Service<engine::JavaBridge>();
  const std::string delegate = AndroidDevice::kDelegateClass;
  for (const char* method : kVoidMethods) bridge.ScriptResult(delegate, method, nullptr);
  for (const char* method : kSdkHelpMethods) bridge.ScriptResult(kSdkHelpClass, method, nullptr);
  bridge.ScriptResult(delegate, "CheckGooglePlayServicesAvailable", false);
  bridge.ScriptResult(delegate, "IsEmulator", false);
  bridge.ScriptResult(delegate, "sendMail", false);
  bridge.ScriptResult(delegate, "CheckNotification", true);
  bridge.ScriptResult(delegate, "GetPushToken", std::string());
  auto identifier = [&world](const engine::JavaCall&) -> engine::JavaValue {
    return world.Service<engine::DeviceValues>().deviceUniqueIdentifier;
  };
  bridge.Script(delegate, "getSysUdid", identifier);
  bridge.Script(delegate, "getOAID", identifier);
  // The visible height, as a device measures it: the screen's height (the display less its
  // system bars) less the keyboard's area on the screen.
  bridge.Script(delegate, "getSoftKeyboardHeight", [&world](const engine::JavaCall&) {
    const auto& device = world.Service<engine::DeviceValues>();
    return engine::JavaValue(device.screenHeight -
                             static_cast<std::int32_t>(device.softKeyboardArea.height));
  });
  bridge.Script(delegate, "ShowPrivacy", [&world](const engine::JavaCall&) {
    world.Service<engine::MessageRouter>().Send(
        Common::Template::UGlobalSingleton<AndroidWapper>::kGlobalObjectName,
        AndroidWapper::kMessageHandler, "privacy");
    return engine::JavaValue(std::string());
  });
}

}  // namespace Game::Plat::Android
