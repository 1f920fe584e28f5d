/*
 * Forwards device operations to a Java delegate object by method name. The constructor creates the
 * delegate, and many methods are a single static call on it. Some depend on the channel or on a
 * version check from GameDefine, and outside their channel or version they return a fixed answer
 * or do nothing, without reaching Java. Opening the store's comment link and quitting go around
 * the delegate.
 */
#include "shell/platform/android_device.h"

#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "shell/foundation/game_define.h"
#include "shell/platform/android_wapper.h"
#include "shell/platform/device_info.h"
#include "shell/platform/device_util.h"

namespace Game::Plat::Android {

namespace {

using Strings = std::vector<std::string>;

std::string Channel() { return GameDefine::VersionInfo::Channel(); }

}  // namespace

AndroidDevice::AndroidDevice() : m_ajc(engine::JavaObject::New(kDelegateClass)) {
  AndroidWapper::Instance().InitWapper();
}

void AndroidDevice::Init() { m_ajc->Call("init"); }

std::string AndroidDevice::GetDeviceUDID() { return m_ajc->CallStatic<std::string>("getSysUdid"); }

std::string AndroidDevice::GetDeviceIDFA() {
  // Channels other than "TouTiao" ask for the same value as GetDeviceUDID.
  return m_ajc->CallStatic<std::string>(Channel() == "TouTiao" ? "getOAID" : "getSysUdid");
}

std::int32_t AndroidDevice::GetSoftKeyboardHeight() {
  // With a native height of 2400 and a reported 1500 the result is 900, so the Java value is not
  // itself the returned height.
  const std::int32_t native =
      engine::World::Current().Service<engine::DeviceValues>().nativeDisplayHeight;
  return native - m_ajc->CallStatic<std::int32_t>("getSoftKeyboardHeight");
}

void AndroidDevice::TakePhotoUpload() { m_ajc->CallStatic("takePhotoUpload"); }

void AndroidDevice::PickPhotoUpload() { m_ajc->CallStatic("pickPhotoUpload"); }

void AndroidDevice::GoogleLogin(std::int32_t code) { m_ajc->CallStatic("GoogleLogin", code); }

void AndroidDevice::SwitchGoogleAccount(std::int32_t code) {
  // The Java method is named SwitchAccount, without Google. Calls are matched by this string, so a
  // rename on one side shows up at run time, not when compiling.
  m_ajc->CallStatic("SwitchAccount", code);
}

bool AndroidDevice::CheckGooglePlayServicesAvailable(bool showErrorDialog) {
  return m_ajc->CallStatic<bool>("CheckGooglePlayServicesAvailable", showErrorDialog);
}

void AndroidDevice::RequestReview() {
  if (!GameDefine::IsMyketVersion()) {
    m_ajc->CallStatic("GoogleRequestReview");
    return;
  }
  auto& settings = engine::World::Current().Service<engine::BuildSettings>();
  const std::optional<std::string> prefix = settings.Text("myketCommentLinkPrefix");
  if (!prefix) {
    engine::World::Current().GetLog().Warning(
        "RequestReview: the build settings hold no myketCommentLinkPrefix");
    return;
  }
  // The bundle identifier is appended as it stands, so the setting must hold everything that comes
  // before it in the link, including any separator.
  DeviceUtil::OpenURL(*prefix + DeviceInfo::GetAppBundleIdentifier());
}

void AndroidDevice::WechatLogin() { m_ajc->CallStatic("WechatLogin"); }

void AndroidDevice::WechatShare(const std::string& SharType, const std::string& url,
                                const std::string& title, const std::string& description) {
  m_ajc->CallStatic("WechatShare", SharType, url, title, description);
}

bool AndroidDevice::IsEmulator() { return m_ajc->CallStatic<bool>("IsEmulator"); }

void AndroidDevice::SetEvent(const std::string& eventName,
                             const std::optional<std::vector<std::string>>& keyList,
                             const std::optional<std::vector<std::string>>& valueList) {
  const std::string channel = Channel();
  if (channel != "Huawei" && channel != "Huawei_cn" && channel != "Default") return;
  if (!keyList) {
    // A value list given without keys is discarded here.
    m_ajc->CallStatic("SetEvent", eventName, Strings{}, Strings{});
    return;
  }
  // A missing value list goes as a Java null.
  engine::JavaValue values = nullptr;
  if (valueList) values = *valueList;
  m_ajc->CallStatic("SetEvent", eventName, *keyList, std::move(values));
}

void AndroidDevice::TouTiao_SetEvent(const std::string& eventName,
                                     const std::string& paramJsonString) {
  if (!GameDefine::IsDouYinVersion()) return;
  engine::World::Current().GetLog().Info("TouTiao_SetEvent :" + eventName +
                                         " paramJsonString:" + paramJsonString);
  m_ajc->CallStatic("TouTiao_SetEvent", eventName, paramJsonString);
}

std::string AndroidDevice::GetPushToken() {
  const std::string channel = Channel();
  // An empty string can mean that Java was not asked; on "Default" and "Tap" the answer comes from
  // the delegate.
  if (channel != "Default" && channel != "Tap") return "";
  return m_ajc->CallStatic<std::string>("GetPushToken");
}

bool AndroidDevice::sendMail(const std::string& receiver, const std::string& subject,
                             const std::string& content) {
  return m_ajc->CallStatic<bool>("sendMail", receiver, subject, content);
}

// Ends the Java virtual machine with status 0 through java.lang.System, without using the
// delegate.
void AndroidDevice::Quit() { engine::JavaClass("java.lang.System").CallStatic("exit", 0); }

bool AndroidDevice::CheckNotification(bool jumpSetting) {
  // True on other channels means that nothing was checked, so a caller can't read it as
  // notifications being enabled.
  if (Channel() != "Default") return true;
  return m_ajc->CallStatic<bool>("CheckNotification", jumpSetting);
}

void AndroidDevice::ShowPrivacy(const std::vector<std::string>& privacy_txts) {
  if (!GameDefine::IsTapTapVersion()) return;
  // The number of texts is known only at run time, so they are gathered into a vector of Java
  // values, one argument each. The string that Java returns is dropped.
  m_ajc->CallStaticWith<std::string>(
      "ShowPrivacy", std::vector<engine::JavaValue>(privacy_txts.begin(), privacy_txts.end()));
}

void AndroidDevice::DouYinLogin() { m_ajc->CallStatic("DouYinLogin"); }

void AndroidDevice::InitSDK() {
  // Unlike DouYinLogin, this does nothing outside that version.
  if (GameDefine::IsDouYinVersion()) m_ajc->CallStatic("InitSDK");
}

}  // namespace Game::Plat::Android
