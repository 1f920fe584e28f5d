#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/ref.h"

namespace engine {
class RectTransform;
}

namespace Game::Plat {

class DeviceBase;

// The static facade over the current device, and the soft-keyboard layout of the UI root. Its
// state belongs to the current World. Main thread only.
class DeviceUtil {
 public:
  static constexpr const char* kAvatarUploadEvent = "FS_CMD_USER_AVATAR_UPLOAD";

  DeviceUtil() = delete;

  // Made on first use (the Android device, which installs its Java listener) and never replaced.
  static DeviceBase& Device();

  // The device's Init, then the UI root: "NotchFit" below "UICanvas", and its height.
  static void Init();
  // The keyboard's height in UI units; 0 before Init has found the UI root.
  static float GetSoftKeyboardHeight();
  // Lifts the UI root's lower edge by the keyboard's height.
  static void UpdateSoftKeyboard();
  static float OffsetHeight();
  // Stored clamped to 0 .. GetSoftKeyboardHeight(), the lower bound first.
  static void SetOffsetHeight(float value);
  static void OpenURL(const std::string& url);
  // Raises the avatar upload event with the bytes in Base64; a missing buffer does nothing.
  static void OnSelectHeadImg(const std::optional<std::vector<std::uint8_t>>& buffer);
  static bool GetNotificationEnable(bool jumpSetting);
  static std::int32_t AppUpdateFlag() { return 1; }

  static float UIHeight();
  static engine::Ref<engine::RectTransform> UIRoot();

  // The device's operations of the same names.
  static void CopyToClipboard(const std::string& text);
  static std::string PasteFromClipboard();
  static std::string GetDeviceUDID();
  static std::string GetDeviceIDFA();
  static std::int32_t GetDeviceMemorySize();
  static void TakePhotoUpload();
  static void PickPhotoUpload();
  static void GoogleLogin(std::int32_t code);
  static void SwitchGoogleAccount(std::int32_t code);
  static void SignInWithApple();
  static void RequestReview();
  static bool WechatExist();
  static void WechatLogin();
  static void WechatShare(const std::string& SharType, const std::string& url,
                          const std::string& title, const std::string& description);
  static void RegisterLowMemHandler(std::function<void()> cb);
  static bool IsEmulator();
  static void SetEvent(const std::string& eventName,
                       const std::optional<std::vector<std::string>>& keyList,
                       const std::optional<std::vector<std::string>>& valueList);
  static void TouTiao_SetEvent(const std::string& eventName, const std::string& paramJsonString);
  static void Shushu_SetEvent(const std::string& eventName,
                              const std::optional<std::vector<std::string>>& keyList);
  static std::string GetPushToken();
  static bool sendMail(const std::string& receiver, const std::string& subject,
                       const std::string& content);
  static void Quit();
  static void ShowPrivacy(const std::vector<std::string>& privacy_txts);
  static void DouYinLogin();
  static void InitSDK();
};

}  // namespace Game::Plat
