/*
 * The build's channel decides here which SDKs start, and integer kinds from the scripts decide
 * which SDK a later call goes to. InitAll must run first, because it sets the flags and starts the
 * SDKs that the other methods rely on. Facebook answers come back through callbacks that raise Lua
 * events, with the event name first and its values after it.
 */
#include "shell/platform/sdk/sdk_manager.h"

#include "engine/core/world.h"
#include "engine/device/sdk/tracking_sdk.h"
#include "shell/foundation/game_define.h"
#include "shell/luahost/lua_manager.h"
#include "shell/platform/sdk/adjust_help.h"
#include "shell/platform/sdk/facebook_util.h"
#include "shell/platform/sdk/sdk_settings.h"
#include "shell/platform/sdk/tap_tap_util.h"

namespace Game::SDK {

namespace {

using Event = std::vector<Common::Utils::LuaManager::LuaEventArgument>;

void Raise(const Event& event) { Common::Utils::LuaManager::Instance().DispathcLuaEvent(event); }

// An absent error becomes nil on the Lua side, while an empty one stays an empty string.
Common::Utils::LuaManager::LuaEventArgument ErrorText(const std::optional<std::string>& error) {
  if (error) return *error;
  return nullptr;
}

FacebookUtil::Failed RaiseFailure(const char* event) {
  // The name is captured as a bare pointer, so it must outlive the SDK's answer; the callers here
  // pass string literals.
  return [event](bool cancelled, const std::optional<std::string>& error) {
    Raise({std::string(event), cancelled, ErrorText(error)});
  };
}

void LoginToFacebook() {
  FacebookUtil::Login(
      [](const engine::SocialAccessToken& token) {
        // The login event waits for the profile, so that scripts get the user id and the raw
        // answer together. The id is copied because the token is only lent to this callback and
        // the query answers later.
        FacebookUtil::GetMyInfo([userId = token.userId](const std::string& answer) {
          Raise({std::string("FS_CMD_FACEBOOK_LOGIN_SUCCEED"), userId, answer});
        });
      },
      RaiseFailure("FS_CMD_FACEBOOK_LOGIN_FAILED"));
}

}  // namespace

void SDKManager::InitAll() {
  const std::string channel = GameDefine::VersionInfo::Channel();
  // Names are compared whole, so "Huawei_cn" does not count as "Huawei".
  m_enableFacebook = channel == "Default" || channel == "Huawei" || channel == "Russia";
  m_enableFirebase = channel == "Default";
  m_enableAdjust = channel == "Default";
  if (m_enableFacebook) FacebookUtil::Init();
  if (m_enableAdjust) AdjustHelp::Start();
  if (channel == "TouTiao") {
    engine::TrackingSdkOf(engine::World::Current())
        .Init(SdkSettings::Text(SdkSettings::kReyunAppKey), "_default_");
  }
  if (channel == "Tap") TapTapUtil::Init(SdkSettings::Text(SdkSettings::kTapTapClientId));
}

// Kinds other than these two fall through without effect. No flag is checked here; a Facebook
// login before its SDK is ready is dropped by FacebookUtil.
void SDKManager::Login(int loginType) {
  if (loginType == static_cast<int>(SDK::TapTap)) {
    TapTapUtil::GetAccessToken();
  } else if (loginType == static_cast<int>(SDK::Facebook)) {
    LoginToFacebook();
  }
}

void SDKManager::LogOut(int logOutType) {
  if (logOutType == static_cast<int>(SDK::TapTap)) {
    TapTapUtil::LogOut();
  } else if (logOutType == static_cast<int>(SDK::Facebook)) {
    FacebookUtil::LogOut();
  }
}

void SDKManager::Share(int sharetype, const std::optional<std::string>& uri,
                       const std::string& title, const std::string& desc,
                       const std::optional<std::string>& picUri) {
  // Other kinds leave before the addresses are checked, so a bad address throws for Facebook
  // alone.
  if (sharetype != static_cast<int>(SDK::Facebook)) return;
  FacebookUtil::ShareLink(
      uri, title, desc, picUri,
      [](const std::string& postId) {
        Raise({std::string("FS_CMD_FACEBOOK_SHARE_SUCCEED"), postId});
      },
      RaiseFailure("FS_CMD_FACEBOOK_SHARE_FAILED"));
}

void SDKManager::TrackEvent(int trackType, const std::string& eventName) {
  // The 0 passed along is recorded by the attribution SDK as an event without revenue.
  if (trackType == static_cast<int>(SDK::Adjust)) AdjustHelp::trackEvent(eventName, 0);
}

void SDKManager::OnApplicationPause(bool pauseStatus) {
  // The flag matters on a resume: FacebookUtil would start an SDK that is not initialised, even on
  // a channel that is meant to run without it.
  if (m_enableFacebook) FacebookUtil::OnApplicationPause(pauseStatus);
}

}  // namespace Game::SDK
