#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Game::Plat {

// The device operations, in a fixed order, each with a neutral default that reads the engine's
// device values. A platform device overrides what its platform offers.
class DeviceBase {
 public:
  virtual ~DeviceBase() = default;

  virtual void Init() {}
  virtual void CopyToClipboard(const std::string& text);
  virtual std::string PasteFromClipboard();
  virtual std::string GetDeviceUDID();
  virtual std::string GetDeviceIDFA();
  // In megabytes.
  virtual std::int32_t GetDeviceMemorySize();
  // Every call adds one more handler to the low-memory notification; none is removed.
  virtual void RegisterLowMemHandler(std::function<void()> cb);
  // In native display pixels: the keyboard area's height (truncated) times the display's native
  // height, divided by the screen's height, in integers; 0 for a screen height of 0.
  virtual std::int32_t GetSoftKeyboardHeight();
  virtual void TakePhotoUpload() {}
  virtual void PickPhotoUpload() {}
  virtual void GoogleLogin(std::int32_t /*code*/) {}
  virtual void SwitchGoogleAccount(std::int32_t /*code*/) {}
  virtual bool CheckGooglePlayServicesAvailable(bool /*showErrorDialog*/) { return false; }
  virtual void SignInWithApple() {}
  virtual void RequestReview() {}
  virtual bool WechatExist() { return true; }
  virtual void WechatLogin() {}
  virtual void WechatShare(const std::string& /*SharType*/, const std::string& /*url*/,
                           const std::string& /*title*/, const std::string& /*description*/) {}
  virtual bool IsEmulator() { return false; }
  // A missing list is not the same as an empty one.
  virtual void SetEvent(const std::string& /*eventName*/,
                        const std::optional<std::vector<std::string>>& /*keyList*/,
                        const std::optional<std::vector<std::string>>& /*valueList*/) {}
  virtual void TouTiao_SetEvent(const std::string& /*eventName*/,
                                const std::string& /*paramJsonString*/) {}
  virtual void Shushu_SetEvent(const std::string& /*eventName*/,
                               const std::optional<std::vector<std::string>>& /*keyList*/) {}
  virtual std::string GetPushToken() { return ""; }
  virtual bool sendMail(const std::string& /*receiver*/, const std::string& /*subject*/,
                        const std::string& /*content*/) {
    return false;
  }
  virtual void Quit() {}
  virtual bool CheckNotification(bool /*jumpSetting*/) { return true; }
  virtual void ShowPrivacy(const std::vector<std::string>& /*privacy_txts*/) {}
  virtual void DouYinLogin() {}
  virtual void InitSDK() {}
};

}  // namespace Game::Plat
