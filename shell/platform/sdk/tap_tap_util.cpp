#include "shell/platform/sdk/tap_tap_util.h"

#include <fmt/format.h>

#include <optional>

#include "engine/core/log.h"
#include "engine/device/sdk/store_login_sdk.h"
#include "shell/luahost/lua_manager.h"
#include "shell/platform/sdk/main_thread_continuation.h"

namespace Game::SDK {

namespace {

struct TapTapState {
  bool initialized = false;
};

bool Started() { return engine::World::Current().Service<TapTapState>().initialized; }
engine::StoreLoginSdk& Sdk() { return engine::StoreLoginSdkOf(engine::World::Current()); }

void RaiseEvent(const char* name, const std::string& text) {
  Common::Utils::LuaManager::Instance().DispathcLuaEvent({std::string(name), text});
}

// A wait that yields no token has nothing to show a profile of: it goes to the login step,
// as a failed wait does.
void OnStoredToken(engine::Expected<std::optional<engine::StoreAccessToken>> token) {
  if (token && token->has_value()) {
    engine::LogInfo("已登录");
    TapTapUtil::GetProfile();
    return;
  }
  engine::LogInfo("当前未登录");
  TapTapUtil::TapTapLogin();
}

void OnLogin(engine::Expected<engine::StoreAccessToken> token) {
  if (token) {
    engine::LogInfo("登录成功");
    TapTapUtil::GetProfile();
    return;
  }
  const engine::Error& failure = token.error();
  if (failure.code.category() == engine::StoreLoginErrorCategory()) {
    engine::LogInfo(
        fmt::format("encounter exception:{0} message:{1}", failure.code.value(), failure.message));
    if (failure.code.value() == engine::kStoreLoginCancelled) engine::LogInfo("登录取消");
  }
  RaiseEvent("FS_CMD_TAPTAP_LOGIN_ERROR", failure.message);
}

void OnProfile(engine::Expected<engine::StoreProfile> profile) {
  if (!profile) {
    engine::LogException(profile.error().message);
    return;
  }
  RaiseEvent("FS_CMD_TAPTAP_LOGIN_SUCCEED", profile->ToJson());
}

}  // namespace

void TapTapUtil::Init(const std::string& clientID) {
  Sdk().Init(clientID);
  engine::World::Current().Service<TapTapState>().initialized = true;
}

void TapTapUtil::Login() { GetAccessToken(); }

void TapTapUtil::LogOut() {
  if (Started()) Sdk().Logout();
}

void TapTapUtil::GetAccessToken() {
  if (Started()) Sdk().GetAccessToken(OnMainThread(&OnStoredToken));
}

void TapTapUtil::TapTapLogin() {
  if (Started()) Sdk().Login(OnMainThread(&OnLogin));
}

void TapTapUtil::GetProfile() {
  if (Started()) Sdk().GetProfile(OnMainThread(&OnProfile));
}

}  // namespace Game::SDK
