/*
 * Records social SDK calls and parks their callbacks in one queue per kind of request, each
 * answered oldest first. Initialisation and login state change when the answer is given, not when
 * the request is made. Events, logouts and visibility changes take effect at once and have no
 * reply to wait for.
 */
#include "engine/device/sdk/social_sdk.h"

#include "engine/core/world.h"

namespace engine {

void RecordingSocialSdk::Init(std::string appId, InitComplete onInitComplete,
                              VisibilityChanged onVisibilityChanged) {
  ++inits;
  appId_ = std::move(appId);
  visibilityChanged_ = std::move(onVisibilityChanged);
  // The flag is set before the caller's callback, so the callback can already query it. The
  // callback also runs when initialisation ended with false, and may be empty.
  initCompletions_.Add([this, done = std::move(onInitComplete)](bool initialized) {
    initialized_ = initialized;
    if (done) done();
  });
}

void RecordingSocialSdk::LogInWithReadPermissions(std::vector<std::string> permissions,
                                                  LoginDone done) {
  loginPermissions.push_back(std::move(permissions));
  logins_.Add(std::move(done));
}

void RecordingSocialSdk::LogOut() {
  ++logouts;
  // Only the token goes; logins still waiting for an answer stay queued.
  token_.reset();
}

void RecordingSocialSdk::ShareLink(std::string contentUrl, std::string title,
                                   std::string description, std::string photoUrl, ShareDone done) {
  sharedLinks.push_back(
      {std::move(contentUrl), std::move(title), std::move(description), std::move(photoUrl)});
  shares_.Add(std::move(done));
}

void RecordingSocialSdk::GraphGet(std::string query, GraphDone done) {
  graphQueries.push_back(std::move(query));
  graphs_.Add(std::move(done));
}

void RecordingSocialSdk::LogAppEvent(std::string name, float valueToSum, Json parameters) {
  appEvents.push_back({std::move(name), valueToSum, std::move(parameters)});
}

bool RecordingSocialSdk::CompleteInit(bool initialized) {
  return initCompletions_.AnswerOldest(initialized);
}

void RecordingSocialSdk::ChangeVisibility(bool shown) {
  if (visibilityChanged_) visibilityChanged_(shown);
}

bool RecordingSocialSdk::AnswerLogin(Expected<SocialLoginResult> result,
                                     std::optional<SocialAccessToken> token) {
  // Tested before the token is stored, so an answer nobody waits for cannot log a player in.
  if (logins_.Count() == 0) return false;
  // The token is set before the reply runs, so the callback sees the player as logged in. Without
  // a token an earlier one stays in force, whatever the result says.
  if (token) token_ = std::move(token);
  return logins_.AnswerOldest(std::move(result));
}

SocialSdk& SocialSdkOf(World& world) { return world.Service<RecordingSocialSdk>(); }

}  // namespace engine
