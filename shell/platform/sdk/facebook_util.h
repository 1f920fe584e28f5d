#pragma once

#include <functional>
#include <optional>
#include <string>

#include "engine/core/json.h"
#include "engine/device/sdk/social_sdk.h"

namespace Game::SDK {

// The social SDK's wrapper: start and app activation, login with read permissions, logout,
// link sharing, the player's profile and app events. Calls made before the SDK has
// initialised are ignored (ShareLink still checks its addresses first).
class FacebookUtil {
 public:
  static constexpr const char* FBLog = "[FBLog]: ";

  using LoginSucceed = std::function<void(const engine::SocialAccessToken& token)>;
  using Failed = std::function<void(bool cancelled, const std::optional<std::string>& error)>;
  using ShareSucceed = std::function<void(const std::string& postId)>;
  using MyInfo = std::function<void(const std::string& rawAnswer)>;

  FacebookUtil() = delete;

  // Activates the app when the SDK has initialised; otherwise initialises it.
  static void Init();
  static void Login(LoginSucceed onLoginSucceed, Failed onLoginFaild);
  static void LogOut();
  // Throws std::invalid_argument, before the SDK is asked and without a callback, when `uri`
  // or `picUri` is missing or not an absolute address.
  static void ShareLink(const std::optional<std::string>& uri, const std::string& title,
                        const std::string& desc, const std::optional<std::string>& picUri,
                        ShareSucceed onShareSucceed, Failed onShareFaild);
  // Never calls back while nobody is logged in.
  static void GetMyInfo(MyInfo onGetMyInfo);
  static void OnApplicationPause(bool pauseStatus);
  // `param` is a JSON object of the event's parameters.
  static void FBLogAppEvent(const std::string& eventName, const engine::Json& param,
                            float valueToSum);
};

// Whether a text is an absolute address: a scheme, ":" and more, without white space.
bool IsAbsoluteUri(const std::string& text);

}  // namespace Game::SDK
