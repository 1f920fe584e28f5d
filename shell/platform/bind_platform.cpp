/*
 * Publishes the device classes to Lua and gives the HTTP client its source for the application
 * version. AddPlatformLuaBindings registers one function per class, and each of these describes
 * its class to a Binder on the Lua state it is given. Scripts can use DeviceUtil's static
 * functions or take its Device object and call the methods on that. ConnectPlatform is independent
 * of Lua and works on one World.
 */
#include "shell/platform/bind_platform.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/lua/binding/binder.h"
#include "engine/ui/rect_transform.h"
#include "shell/content/http_manager.h"
#include "shell/luahost/bind_luahost.h"
#include "shell/platform/device_base.h"
#include "shell/platform/device_info.h"
#include "shell/platform/device_util.h"

namespace Game::Plat {

namespace {

using Strings = std::optional<std::vector<std::string>>;

}  // namespace

// Each class name appears twice, here and in the Class call of its bind function, and the two
// agree. Scripts find the class under that path below "Shell", for example
// Shell.Game.Plat.DeviceInfo.
void AddPlatformLuaBindings(engine::lua::LuaBindings& bindings) {
  Common::Utils::AddLuaHostBindings(bindings);
  bindings.Add("Game.Plat.DeviceBase", BindDeviceBase);
  bindings.Add("Game.Plat.DeviceUtil", BindDeviceUtil);
  bindings.Add("Game.Plat.DeviceInfo", BindDeviceInfo);
}

// These are instance methods, so Lua calls them with a colon, as in
// DeviceUtil.Device:GetPushToken(). The member pointers name virtual functions, so a call runs the
// override of the actual platform device although only the base class is bound here. The quoted
// names are what scripts use; renaming one breaks its callers even if the C++ still builds.
void BindDeviceBase(lua_State* L) {
  using D = DeviceBase;
  engine::lua::Binder(L)
      .Class<D>("Game.Plat.DeviceBase")
      .Method("Init", &D::Init)
      .Method("CopyToClipboard", &D::CopyToClipboard)
      .Method("PasteFromClipboard", &D::PasteFromClipboard)
      .Method("GetDeviceUDID", &D::GetDeviceUDID)
      .Method("GetDeviceIDFA", &D::GetDeviceIDFA)
      .Method("GetDeviceMemorySize", &D::GetDeviceMemorySize)
      .Method("RegisterLowMemHandler", &D::RegisterLowMemHandler)
      .Method("GetSoftKeyboardHeight", &D::GetSoftKeyboardHeight)
      .Method("TakePhotoUpload", &D::TakePhotoUpload)
      .Method("PickPhotoUpload", &D::PickPhotoUpload)
      .Method("GoogleLogin", &D::GoogleLogin)
      .Method("SwitchGoogleAccount", &D::SwitchGoogleAccount)
      .Method("CheckGooglePlayServicesAvailable", &D::CheckGooglePlayServicesAvailable)
      .Method("SignInWithApple", &D::SignInWithApple)
      .Method("RequestReview", &D::RequestReview)
      .Method("WechatExist", &D::WechatExist)
      .Method("WechatLogin", &D::WechatLogin)
      .Method("WechatShare", &D::WechatShare)
      .Method("IsEmulator", &D::IsEmulator)
      .Method("SetEvent", [](D& device, const std::string& eventName, Strings keyList,
                             Strings valueList) { device.SetEvent(eventName, keyList, valueList); })
      .Method("TouTiao_SetEvent", &D::TouTiao_SetEvent)
      .Method("Shushu_SetEvent",
              [](D& device, const std::string& eventName, Strings keyList) {
                // The list is optional, so a script may leave it out; it then arrives as nullopt,
                // which the device can tell from an empty list.
                device.Shushu_SetEvent(eventName, keyList);
              })
      .Method("GetPushToken", &D::GetPushToken)
      .Method("sendMail", &D::sendMail)
      .Method("Quit", &D::Quit)
      .Method("CheckNotification", &D::CheckNotification)
      .Method("ShowPrivacy", &D::ShowPrivacy)
      .Method("DouYinLogin", &D::DouYinLogin)
      .Method("InitSDK", &D::InitSDK);
}

// Everything here is static and called with a dot. CheckGooglePlayServicesAvailable and
// CheckNotification are not bound on this class: scripts reach the first through Device, and the
// second through Device or by way of GetNotificationEnable.
void BindDeviceUtil(lua_State* L) {
  using U = DeviceUtil;
  // Device yields a pointer to the object C++ uses, not a copy, and asks for it again through
  // U::Device() instead of holding on to it. OffsetHeight has a setter, while UIHeight and UIRoot
  // can only be read. OnSelectHeadImg takes an optional buffer because a missing one sends
  // nothing, whereas an empty one is still uploaded.
  engine::lua::Binder(L)
      .Class<U>("Game.Plat.DeviceUtil")
      .StaticProperty("Device", [] { return &U::Device(); })
      .StaticProperty("OffsetHeight", &U::OffsetHeight, &U::SetOffsetHeight)
      .StaticProperty("UIHeight", &U::UIHeight)
      .StaticProperty("UIRoot", &U::UIRoot)
      .StaticMethod("Init", &U::Init)
      .StaticMethod("GetSoftKeyboardHeight", &U::GetSoftKeyboardHeight)
      .StaticMethod("UpdateSoftKeyboard", &U::UpdateSoftKeyboard)
      .StaticMethod("OpenURL", &U::OpenURL)
      .StaticMethod(
          "OnSelectHeadImg",
          [](std::optional<std::vector<std::uint8_t>> buffer) { U::OnSelectHeadImg(buffer); })
      .StaticMethod("GetNotificationEnable", &U::GetNotificationEnable)
      .StaticMethod("AppUpdateFlag", &U::AppUpdateFlag)
      .StaticMethod("CopyToClipboard", &U::CopyToClipboard)
      .StaticMethod("PasteFromClipboard", &U::PasteFromClipboard)
      .StaticMethod("GetDeviceUDID", &U::GetDeviceUDID)
      .StaticMethod("GetDeviceIDFA", &U::GetDeviceIDFA)
      .StaticMethod("GetDeviceMemorySize", &U::GetDeviceMemorySize)
      .StaticMethod("TakePhotoUpload", &U::TakePhotoUpload)
      .StaticMethod("PickPhotoUpload", &U::PickPhotoUpload)
      .StaticMethod("GoogleLogin", &U::GoogleLogin)
      .StaticMethod("SwitchGoogleAccount", &U::SwitchGoogleAccount)
      .StaticMethod("SignInWithApple", &U::SignInWithApple)
      .StaticMethod("RequestReview", &U::RequestReview)
      .StaticMethod("WechatExist", &U::WechatExist)
      .StaticMethod("WechatLogin", &U::WechatLogin)
      .StaticMethod("WechatShare", &U::WechatShare)
      .StaticMethod("RegisterLowMemHandler", &U::RegisterLowMemHandler)
      .StaticMethod("IsEmulator", &U::IsEmulator)
      .StaticMethod("SetEvent",
                    [](const std::string& eventName, Strings keyList, Strings valueList) {
                      // Both lists may be missing: SetEvent('name') alone is a valid call from Lua
                      // and passes nullopt twice.
                      U::SetEvent(eventName, keyList, valueList);
                    })
      .StaticMethod("TouTiao_SetEvent", &U::TouTiao_SetEvent)
      .StaticMethod("Shushu_SetEvent",
                    [](const std::string& eventName, Strings keyList) {
                      U::Shushu_SetEvent(eventName, keyList);
                    })
      .StaticMethod("GetPushToken", &U::GetPushToken)
      .StaticMethod("sendMail", &U::sendMail)
      .StaticMethod("Quit", &U::Quit)
      .StaticMethod("ShowPrivacy", &U::ShowPrivacy)
      .StaticMethod("DouYinLogin", &U::DouYinLogin)
      .StaticMethod("InitSDK", &U::InitSDK);
}

// Offers only getters, so scripts can't change the version, region or identifier through this
// class.
void BindDeviceInfo(lua_State* L) {
  using I = DeviceInfo;
  engine::lua::Binder(L)
      .Class<I>("Game.Plat.DeviceInfo")
      .StaticMethod("GetDeviceUDID", &I::GetDeviceUDID)
      .StaticMethod("GetDeviceIDFA", &I::GetDeviceIDFA)
      .StaticMethod("GetAppVersion", &I::GetAppVersion)
      .StaticMethod("GetResVersion", &I::GetResVersion)
      .StaticMethod("GetCountry", &I::GetCountry)
      .StaticMethod("GetAppBundleIdentifier", &I::GetAppBundleIdentifier);
}

// Stores the function, not its result, so the build settings may be filled after this call as long
// as that happens before the version is first read. The hook belongs to the given world, but
// GetAppVersion itself reads the settings of World::Current().
void ConnectPlatform(engine::World& world) {
  Common::Utils::HTTPManager::AppVersionOf(world) = &DeviceInfo::GetAppVersion;
}

}  // namespace Game::Plat
