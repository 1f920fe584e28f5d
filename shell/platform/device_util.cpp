/*
 * Gives static access to one device object per World and fits the UI root to the soft keyboard.
 * The device, the UI root, its measured height and the offset live together in a World service, so
 * a new World starts with none of them. Init runs the device's own set-up, then finds and measures
 * the root; until it has found one, the keyboard height is 0 and no layout changes. Many of the
 * other calls pass straight through to the device, which is created by whichever call needs it
 * first.
 */
#include "shell/platform/device_util.h"

#include <fmt/format.h>

#include <memory>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/ui/rect_transform.h"
#include "shell/foundation/base64.h"
#include "shell/foundation/scene_helper.h"
#include "shell/luahost/lua_manager.h"
#include "shell/platform/android_device.h"

namespace Game::Plat {

namespace {

struct DeviceUtilState {
  // The root's height as Init measured it. UpdateSoftKeyboard moves the root's lower edge, so a
  // height read live would change with the lift and feed back into the next conversion.
  float UIHeight = 0.0f;
  engine::Ref<engine::RectTransform> UIRoot;
  float m_OffsetHeight = 0.0f;
  std::unique_ptr<DeviceBase> m_Device;
};

DeviceUtilState& State() { return engine::World::Current().Service<DeviceUtilState>(); }

engine::Ref<engine::RectTransform> FindUIRoot() {
  engine::Ref<engine::SceneObject> canvas = engine::SceneObject::Find("UICanvas");
  if (canvas == nullptr) return {};
  engine::Ref<engine::Transform> root =
      Common::Utils::SceneHelper::FindTheChild(canvas, "NotchFit");
  if (root == nullptr) return {};
  // The cast gives null when the found object carries a plain Transform, so callers see the same
  // empty reference as for a missing object.
  return engine::Ref<engine::RectTransform>(dynamic_cast<engine::RectTransform*>(root.Get()));
}

}  // namespace

DeviceBase& DeviceUtil::Device() {
  DeviceUtilState& state = State();
  if (!state.m_Device) state.m_Device = std::make_unique<Android::AndroidDevice>();
  return *state.m_Device;
}

void DeviceUtil::Init() {
  Device().Init();
  DeviceUtilState& state = State();
  state.UIRoot = FindUIRoot();
  state.UIHeight = state.UIRoot == nullptr ? 0.0f : state.UIRoot->GetRect().height;
}

float DeviceUtil::GetSoftKeyboardHeight() {
  const DeviceUtilState& state = State();
  if (state.UIRoot == nullptr) return 0.0f;
  const std::int32_t keyboard = Device().GetSoftKeyboardHeight();
  const auto& device = engine::World::Current().Service<engine::DeviceValues>();
  // The part of the display outside the application's screen. The device counts it in the
  // keyboard's height, so it is taken off below.
  const std::int32_t hidden = device.nativeDisplayHeight - device.screenHeight;
  const float screen = static_cast<float>(device.screenHeight);
  const float divisor = state.UIRoot->AnchorMax().y * screen;
  // A root without height on the screen, or no screen, has no keyboard to make room for.
  if (divisor == 0.0f) return 0.0f;
  // The root's anchored share of the screen, in pixels, corresponds to UIHeight units. A keyboard
  // of 800 on a display of 2400 with a screen of 2000, UIHeight 1920 and an upper anchor of 1
  // gives (800 - 400) * 1920 / 2000 = 384. The result is negative when the device reports less
  // than the hidden part.
  return (static_cast<float>(keyboard) - static_cast<float>(hidden)) * state.UIHeight / divisor;
}

void DeviceUtil::UpdateSoftKeyboard() {
  if (State().UIRoot == nullptr) return;
  const float height = GetSoftKeyboardHeight();
  // The left offset is set to 0 along with the lift; a height of 0 brings the lower edge back
  // down.
  State().UIRoot->SetOffsetMin({0.0f, height});
}

float DeviceUtil::OffsetHeight() { return State().m_OffsetHeight; }

void DeviceUtil::SetOffsetHeight(float value) {
  const float keyboard = GetSoftKeyboardHeight();
  // Just one limit is applied: a negative value becomes 0 even if the keyboard's height is below
  // 0, while 10 against a height of -200 becomes -200. Before Init the upper limit is 0, so
  // whatever is passed is stored as 0.
  if (value < 0.0f) {
    value = 0.0f;
  } else if (value > keyboard) {
    value = keyboard;
  }
  State().m_OffsetHeight = value;
}

void DeviceUtil::OpenURL(const std::string& url) {
  engine::World::Current().Service<engine::DeviceValues>().openedUrls.push_back(url);
}

void DeviceUtil::OnSelectHeadImg(const std::optional<std::vector<std::uint8_t>>& buffer) {
  // A buffer that is present but empty still raises the event, with an empty text.
  if (!buffer) return;
  engine::World::Current().GetLog().Info(fmt::format("onSelectHeadImg size->{}", buffer->size()));
  Common::Utils::LuaManager::Instance().DispathcLuaEvent(
      {std::string(kAvatarUploadEvent), Common::Utils::Base64Encode(*buffer)});
}

bool DeviceUtil::GetNotificationEnable(bool jumpSetting) {
  return Device().CheckNotification(jumpSetting);
}

float DeviceUtil::UIHeight() { return State().UIHeight; }

engine::Ref<engine::RectTransform> DeviceUtil::UIRoot() { return State().UIRoot; }

void DeviceUtil::CopyToClipboard(const std::string& text) { Device().CopyToClipboard(text); }
std::string DeviceUtil::PasteFromClipboard() { return Device().PasteFromClipboard(); }
std::string DeviceUtil::GetDeviceUDID() { return Device().GetDeviceUDID(); }
std::string DeviceUtil::GetDeviceIDFA() { return Device().GetDeviceIDFA(); }
std::int32_t DeviceUtil::GetDeviceMemorySize() { return Device().GetDeviceMemorySize(); }
void DeviceUtil::TakePhotoUpload() { Device().TakePhotoUpload(); }
void DeviceUtil::PickPhotoUpload() { Device().PickPhotoUpload(); }
void DeviceUtil::GoogleLogin(std::int32_t code) { Device().GoogleLogin(code); }
void DeviceUtil::SwitchGoogleAccount(std::int32_t code) { Device().SwitchGoogleAccount(code); }
void DeviceUtil::SignInWithApple() { Device().SignInWithApple(); }
void DeviceUtil::RequestReview() { Device().RequestReview(); }
bool DeviceUtil::WechatExist() { return Device().WechatExist(); }
void DeviceUtil::WechatLogin() { Device().WechatLogin(); }
void DeviceUtil::WechatShare(const std::string& SharType, const std::string& url,
                             const std::string& title, const std::string& description) {
  Device().WechatShare(SharType, url, title, description);
}
void DeviceUtil::RegisterLowMemHandler(std::function<void()> cb) {
  Device().RegisterLowMemHandler(std::move(cb));
}
bool DeviceUtil::IsEmulator() { return Device().IsEmulator(); }
void DeviceUtil::SetEvent(const std::string& eventName,
                          const std::optional<std::vector<std::string>>& keyList,
                          const std::optional<std::vector<std::string>>& valueList) {
  Device().SetEvent(eventName, keyList, valueList);
}
void DeviceUtil::TouTiao_SetEvent(const std::string& eventName,
                                  const std::string& paramJsonString) {
  Device().TouTiao_SetEvent(eventName, paramJsonString);
}
void DeviceUtil::Shushu_SetEvent(const std::string& eventName,
                                 const std::optional<std::vector<std::string>>& keyList) {
  Device().Shushu_SetEvent(eventName, keyList);
}
std::string DeviceUtil::GetPushToken() { return Device().GetPushToken(); }
bool DeviceUtil::sendMail(const std::string& receiver, const std::string& subject,
                          const std::string& content) {
  return Device().sendMail(receiver, subject, content);
}
void DeviceUtil::Quit() { Device().Quit(); }
void DeviceUtil::ShowPrivacy(const std::vector<std::string>& privacy_txts) {
  Device().ShowPrivacy(privacy_txts);
}
void DeviceUtil::DouYinLogin() { Device().DouYinLogin(); }
void DeviceUtil::InitSDK() { Device().InitSDK(); }

}  // namespace Game::Plat
