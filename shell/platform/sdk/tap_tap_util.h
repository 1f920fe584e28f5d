#pragma once

#include <string>

namespace Game::SDK {

// The store-login SDK's wrapper: the login flow (stored token, interactive login, profile) as
// asynchronous steps that continue on the main thread and end in the Lua events
// "FS_CMD_TAPTAP_LOGIN_SUCCEED" or "FS_CMD_TAPTAP_LOGIN_ERROR". Calls made before Init are
// ignored.
class TapTapUtil {
 public:
  TapTapUtil() = delete;

  static void Init(const std::string& clientID);
  static void Login();
  static void LogOut();
  // Each step starts its task and returns at once.
  static void GetAccessToken();
  static void TapTapLogin();
  static void GetProfile();
};

}  // namespace Game::SDK
