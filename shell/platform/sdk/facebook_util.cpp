/*
 * Requests to the social SDK go out from here, and its answers are turned into log lines and
 * caller callbacks. Login, link sharing and the profile query move the caller's callbacks into a
 * lambda that the SDK is given with the request, and that lambda decides which callback runs. The
 * wrapper keeps no state of its own: whether the SDK is initialised or logged in is asked of the
 * SDK at the time of each call. Start-up can come from Init or from a resume; both go through
 * StartSdk but hand it different completions.
 */
#include "shell/platform/sdk/facebook_util.h"

#include <fmt/format.h>

#include <regex>
#include <stdexcept>

#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "shell/platform/sdk/sdk_settings.h"

namespace Game::SDK {

namespace {

// Looked up on each use and not cached, so a call reaches the SDK of the World that is current at
// that moment.
engine::SocialSdk& Sdk() { return engine::SocialSdkOf(engine::World::Current()); }

void Log(const std::string& text) { engine::LogInfo(FacebookUtil::FBLog + text); }

void OnInitComplete() {
  engine::SocialSdk& sdk = Sdk();
  engine::LogInfo(fmt::format("{0}OnInitCompleteCalled IsLoggedIn={1} IsInitialized={2}",
                              FacebookUtil::FBLog, engine::BoolText(sdk.IsLoggedIn()),
                              engine::BoolText(sdk.IsInitialized())));
  Log("AppId: " + sdk.AppId());
  Log("GraphApiVersion: " + sdk.GraphApiVersion());
  // Completion also arrives after a failed start, so the SDK's own state tells the two outcomes
  // apart.
  if (sdk.IsInitialized()) {
    sdk.ActivateApp();
  } else {
    Log("Failed to Initialize the Facebook SDK");
  }
}

void OnVisibilityChanged(bool shown) {
  engine::LogInfo(FacebookUtil::FBLog + std::string(engine::BoolText(shown)));
}

void StartSdk(engine::SocialSdk::InitComplete onInitComplete) {
  Sdk().Init(SdkSettings::Text(SdkSettings::kFacebookAppId), std::move(onInitComplete),
             &OnVisibilityChanged);
}

void CheckAbsolute(const std::optional<std::string>& address, const char* what) {
  // A missing address is reported in the message as '', the same as an empty one.
  if (!address || !IsAbsoluteUri(*address)) {
    throw std::invalid_argument(
        fmt::format("ShareLink: the {0} '{1}' is not an absolute URI", what, address.value_or("")));
  }
}

}  // namespace

bool IsAbsoluteUri(const std::string& text) {
  static const std::regex absolute(R"(^[A-Za-z][A-Za-z0-9+.\-]*:[^\s]+$)");
  return std::regex_match(text, absolute);
}

void FacebookUtil::Init() {
  // A start that is still under way does not count as initialised, so another call in the meantime
  // asks the SDK to start again.
  if (Sdk().IsInitialized()) {
    Sdk().ActivateApp();
    return;
  }
  StartSdk(&OnInitComplete);
}

void FacebookUtil::Login(LoginSucceed onLoginSucceed, Failed onLoginFaild) {
  if (!Sdk().IsInitialized()) return;
  Sdk().LogInWithReadPermissions(
      {"public_profile", "email"},
      [succeed = std::move(onLoginSucceed),
       failed = std::move(onLoginFaild)](engine::Expected<engine::SocialLoginResult> result) {
        // An answer without a result is logged and ends here; neither callback runs.
        if (!result) {
          Log("Null Response\n");
          return;
        }
        engine::SocialSdk& sdk = Sdk();
        // The SDK's login state decides success, not the fields of the result, which are read on
        // the failure path alone.
        if (sdk.IsLoggedIn()) {
          Log("Facebook Login Succeed");
          // If the SDK has no current token, the callback gets a default-constructed one.
          if (succeed) succeed(sdk.CurrentAccessToken().value_or(engine::SocialAccessToken{}));
          return;
        }
        Log("Facebook Login Faild->" + result->error.value_or(""));
        Log(result->rawResult);
        if (failed) failed(result->cancelled, result->error);
      });
}

void FacebookUtil::LogOut() {
  if (Sdk().IsInitialized()) Sdk().LogOut();
}

void FacebookUtil::ShareLink(const std::optional<std::string>& uri, const std::string& title,
                             const std::string& desc, const std::optional<std::string>& picUri,
                             ShareSucceed onShareSucceed, Failed onShareFaild) {
  // Both checks come before the readiness test, so a bad address throws even while the SDK is not
  // initialised. They also make it valid to dereference both optionals below.
  CheckAbsolute(uri, "link");
  CheckAbsolute(picUri, "picture");
  if (!Sdk().IsInitialized()) return;
  Sdk().ShareLink(*uri, title, desc, *picUri,
                  [succeed = std::move(onShareSucceed), failed = std::move(onShareFaild)](
                      engine::Expected<engine::SocialShareResult> result) {
                    const bool cancelled = result && result->cancelled;
                    const std::optional<std::string> error =
                        result ? result->error : std::optional(result.error().message);
                    // A result whose error text is present but empty still counts as shared,
                    // unless it was cancelled: {true, ""} goes to the failure callback with the
                    // empty text.
                    if (cancelled || !error.value_or("").empty()) {
                      Log("Facebook ShareLink Faild");
                      if (failed) failed(cancelled, error);
                      return;
                    }
                    Log("Facebook ShareLink Succeed!");
                    if (succeed) succeed(result->postId.value_or(""));
                  });
}

void FacebookUtil::GetMyInfo(MyInfo onGetMyInfo) {
  if (!Sdk().IsInitialized()) return;
  if (!Sdk().IsLoggedIn()) {
    Log("Facebook Not Login");
    return;
  }
  Sdk().GraphGet("me?fields=id,name,picture",
                 [done = std::move(onGetMyInfo)](engine::Expected<std::string> answer) {
                   // The callback has no failure flag: it gets the answer's body, or the error's
                   // message in its place.
                   const std::string raw = answer ? *answer : answer.error().message;
                   Log("MyInfo->" + raw);
                   if (done) done(raw);
                 });
}

void FacebookUtil::OnApplicationPause(bool pauseStatus) {
  // Going into the background needs no action; what follows is for the resume.
  if (pauseStatus) return;
  if (Sdk().IsInitialized()) {
    Sdk().ActivateApp();
    return;
  }
  // Unlike OnInitComplete, this completion writes no state to the log and stays silent when the
  // start fails.
  StartSdk([] {
    if (Sdk().IsInitialized()) Sdk().ActivateApp();
  });
}

void FacebookUtil::FBLogAppEvent(const std::string& eventName, const engine::Json& param,
                                 float valueToSum) {
  // The SDK takes the value before the parameters, the reverse of this method's order.
  if (Sdk().IsInitialized()) Sdk().LogAppEvent(eventName, valueToSum, param);
}

}  // namespace Game::SDK
