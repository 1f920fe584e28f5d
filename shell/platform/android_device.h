#pragma once

#include <memory>

#include "shell/platform/device_base.h"

namespace engine {
class JavaObject;
}

namespace Game::Plat::Android {

// The device of the Android build: the application's Java device delegate carries out the
// operations, called by method name. Failures of the Java side reach the caller as
// engine::JavaException.
class AndroidDevice : public DeviceBase {
 public:
  // The Java side's device delegate, in the application's own package.
  static constexpr const char* kDelegateClass = "com.kvo.tarnwick.DeviceDelegate";

  // Creates the delegate and installs the activity listener.
  AndroidDevice();

  void Init() override;
  std::string GetDeviceUDID() override;
  std::string GetDeviceIDFA() override;
  // The display's native height minus the height the Java side reports.
  std::int32_t GetSoftKeyboardHeight() override;
  void TakePhotoUpload() override;
  void PickPhotoUpload() override;
  void GoogleLogin(std::int32_t code) override;
  void SwitchGoogleAccount(std::int32_t code) override;
  bool CheckGooglePlayServicesAvailable(bool showErrorDialog) override;
  // On "Myket" it opens the store's comment link for this application instead.
  void RequestReview() override;
  void WechatLogin() override;
  void WechatShare(const std::string& SharType, const std::string& url, const std::string& title,
                   const std::string& description) override;
  bool IsEmulator() override;
  // Without a key list both lists go as empty arrays.
  void SetEvent(const std::string& eventName,
                const std::optional<std::vector<std::string>>& keyList,
                const std::optional<std::vector<std::string>>& valueList) override;
  void TouTiao_SetEvent(const std::string& eventName, const std::string& paramJsonString) override;
  std::string GetPushToken() override;
  bool sendMail(const std::string& receiver, const std::string& subject,
                const std::string& content) override;
  void Quit() override;
  bool CheckNotification(bool jumpSetting) override;
  // One String parameter per text.
  void ShowPrivacy(const std::vector<std::string>& privacy_txts) override;
  void DouYinLogin() override;
  void InitSDK() override;

 private:
  std::shared_ptr<engine::JavaObject> m_ajc;
};

}  // namespace Game::Plat::Android
