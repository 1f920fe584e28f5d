#pragma once

#include <functional>
#include <optional>
#include <string>
#include <system_error>

#include "engine/core/expected.h"
#include "engine/device/sdk/pending_replies.h"

namespace engine {

class World;

// The store's login token. Its text is a credential: never logged.
struct StoreAccessToken {
  std::string kid;
  std::string accessToken;
};

struct StoreProfile {
  std::string name;
  std::string avatar;
  std::string openid;
  std::string unionid;

  // The SDK's own JSON form of the profile.
  std::string ToJson() const;
};

// The errors the store-login SDK reports, by the SDK's numeric code (such as 80002 for a login
// the player cancelled). A failure with another category did not come from the SDK.
const std::error_category& StoreLoginErrorCategory();
constexpr int kStoreLoginCancelled = 80002;

// The store-login SDK as the shell calls it. Each request is an asynchronous task; its
// completion may come on any thread, so a caller that touches its own state hands it to the
// main thread first.
class StoreLoginSdk {
 public:
  // None: the SDK holds no stored token.
  using TokenDone = std::function<void(Expected<std::optional<StoreAccessToken>>)>;
  using LoginDone = std::function<void(Expected<StoreAccessToken>)>;
  using ProfileDone = std::function<void(Expected<StoreProfile>)>;

  virtual ~StoreLoginSdk() = default;
  virtual void Init(std::string clientId) = 0;
  virtual void GetAccessToken(TokenDone done) = 0;
  virtual void Login(LoginDone done) = 0;
  virtual void GetProfile(ProfileDone done) = 0;
  virtual void Logout() = 0;
};

// This build's store-login SDK: records the calls and completes each task only when a test
// answers it.
class RecordingStoreLoginSdk final : public StoreLoginSdk {
 public:
  void Init(std::string clientId) override { clientIds.push_back(std::move(clientId)); }
  void GetAccessToken(TokenDone done) override { tokens_.Add(std::move(done)); }
  void Login(LoginDone done) override { logins_.Add(std::move(done)); }
  void GetProfile(ProfileDone done) override { profiles_.Add(std::move(done)); }
  void Logout() override { ++logouts; }

  bool AnswerAccessToken(Expected<std::optional<StoreAccessToken>> token) {
    return tokens_.AnswerOldest(std::move(token));
  }
  bool AnswerLogin(Expected<StoreAccessToken> token) {
    return logins_.AnswerOldest(std::move(token));
  }
  bool AnswerProfile(Expected<StoreProfile> profile) {
    return profiles_.AnswerOldest(std::move(profile));
  }

  std::size_t PendingTokenRequests() const { return tokens_.Count(); }
  std::size_t PendingLogins() const { return logins_.Count(); }
  std::size_t PendingProfiles() const { return profiles_.Count(); }

  std::vector<std::string> clientIds;
  int logouts = 0;

 private:
  PendingReplies<Expected<std::optional<StoreAccessToken>>> tokens_;
  PendingReplies<Expected<StoreAccessToken>> logins_;
  PendingReplies<Expected<StoreProfile>> profiles_;
};

StoreLoginSdk& StoreLoginSdkOf(World& world);

}  // namespace engine
