#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/expected.h"
#include "engine/core/json.h"
#include "engine/device/sdk/pending_replies.h"

namespace engine {

class World;

// The logged-in player of the social service. The token text is a credential: never logged.
struct SocialAccessToken {
  std::string userId;
  std::string tokenString;
};

// The service's answer to a login: cancelled, or an error text (none when the service gave
// none), and the answer as the service wrote it.
struct SocialLoginResult {
  bool cancelled = false;
  std::optional<std::string> error;
  std::string rawResult;
};

struct SocialShareResult {
  bool cancelled = false;
  std::optional<std::string> error;
  std::optional<std::string> postId;
  std::string rawResult;
};

// The social service's SDK as the shell calls it. Callbacks come on the main thread.
class SocialSdk {
 public:
  using InitComplete = std::function<void()>;
  using VisibilityChanged = std::function<void(bool shown)>;
  // An Error: the service gave no result object at all.
  using LoginDone = std::function<void(Expected<SocialLoginResult>)>;
  using ShareDone = std::function<void(Expected<SocialShareResult>)>;
  // The raw answer text; a failed request completes with an Error whose message is the raw
  // answer the service gave.
  using GraphDone = std::function<void(Expected<std::string>)>;

  virtual ~SocialSdk() = default;

  virtual bool IsInitialized() const = 0;
  virtual bool IsLoggedIn() const = 0;
  virtual std::string AppId() const = 0;
  virtual std::string GraphApiVersion() const = 0;
  virtual std::optional<SocialAccessToken> CurrentAccessToken() const = 0;

  virtual void Init(std::string appId, InitComplete onInitComplete,
                    VisibilityChanged onVisibilityChanged) = 0;
  virtual void ActivateApp() = 0;
  virtual void LogInWithReadPermissions(std::vector<std::string> permissions, LoginDone done) = 0;
  virtual void LogOut() = 0;
  virtual void ShareLink(std::string contentUrl, std::string title, std::string description,
                         std::string photoUrl, ShareDone done) = 0;
  virtual void GraphGet(std::string query, GraphDone done) = 0;
  // `parameters` is a JSON object of the event's parameters.
  virtual void LogAppEvent(std::string name, float valueToSum, Json parameters) = 0;
};

// This build's social SDK: a stand-in that records every call and answers only when a test
// answers. Until then nobody is initialised or logged in.
class RecordingSocialSdk final : public SocialSdk {
 public:
  struct Share {
    std::string contentUrl, title, description, photoUrl;
  };
  struct AppEvent {
    std::string name;
    float valueToSum;
    Json parameters;
  };

  bool IsInitialized() const override { return initialized_; }
  bool IsLoggedIn() const override { return token_.has_value(); }
  std::string AppId() const override { return appId_; }
  std::string GraphApiVersion() const override { return "v16.0"; }
  std::optional<SocialAccessToken> CurrentAccessToken() const override { return token_; }

  void Init(std::string appId, InitComplete onInitComplete,
            VisibilityChanged onVisibilityChanged) override;
  void ActivateApp() override { ++activations; }
  void LogInWithReadPermissions(std::vector<std::string> permissions, LoginDone done) override;
  void LogOut() override;
  void ShareLink(std::string contentUrl, std::string title, std::string description,
                 std::string photoUrl, ShareDone done) override;
  void GraphGet(std::string query, GraphDone done) override;
  void LogAppEvent(std::string name, float valueToSum, Json parameters) override;

  // Ends the oldest initialisation, initialised or not; false when none is under way.
  bool CompleteInit(bool initialized);
  void ChangeVisibility(bool shown);
  // Answers the oldest login; a given token logs that player in before the answer.
  bool AnswerLogin(Expected<SocialLoginResult> result,
                   std::optional<SocialAccessToken> token = std::nullopt);
  bool AnswerShare(Expected<SocialShareResult> result) { return shares_.AnswerOldest(result); }
  bool AnswerGraph(Expected<std::string> answer) { return graphs_.AnswerOldest(answer); }

  std::size_t PendingLogins() const { return logins_.Count(); }

  int inits = 0;
  int activations = 0;
  int logouts = 0;
  std::vector<std::vector<std::string>> loginPermissions;
  std::vector<Share> sharedLinks;
  std::vector<std::string> graphQueries;
  std::vector<AppEvent> appEvents;

 private:
  bool initialized_ = false;
  std::string appId_;
  std::optional<SocialAccessToken> token_;
  PendingReplies<bool> initCompletions_;
  VisibilityChanged visibilityChanged_;
  PendingReplies<Expected<SocialLoginResult>> logins_;
  PendingReplies<Expected<SocialShareResult>> shares_;
  PendingReplies<Expected<std::string>> graphs_;
};

SocialSdk& SocialSdkOf(World& world);

}  // namespace engine
