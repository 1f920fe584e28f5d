#pragma once

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace engine {

class World;

struct SupportUserConfig {
  std::string userName;
  std::string userTags;
  std::string serverId;
};

struct SupportLoginConfig {
  std::string userId;
  SupportUserConfig user;
};

enum class SupportEventType { Initialization, MessageArrival };
// The SDK's numbers of the push services.
enum class SupportPushPlatform : int { APNS = 1, FIREBASE = 2, JPUSH = 3, GETUI = 4, HUAWEI = 5 };

// The customer-support SDK as the shell calls it. Its events come on the SDK's own threads:
// a listener that touches the caller's state hands the event to the main thread first.
class SupportSdk {
 public:
  // The event's JSON text and the SDK's acknowledgement.
  using Listener = std::function<void(const std::string& json, std::function<void()> ack)>;

  virtual ~SupportSdk() = default;
  virtual void EnableLogging(bool enable) = 0;
  // Adds a listener; every call adds one more registration.
  virtual void RegisterEventListener(SupportEventType type, Listener listener) = 0;
  virtual void Initialize(std::string domain, std::string appId) = 0;
  virtual void Login(SupportLoginConfig config) = 0;
  virtual void FetchUnreadMessageCount() = 0;
  virtual void Show(std::string entranceId) = 0;
  virtual void SetPushToken(std::string token, SupportPushPlatform platform) = 0;
};

// This build's support SDK: records the calls; its events happen only when a test raises them,
// from any thread.
class RecordingSupportSdk final : public SupportSdk {
 public:
  struct Init {
    std::string domain;
    std::string appId;  // a credential: never logged
  };
  struct PushToken {
    std::string token;
    SupportPushPlatform platform;
  };

  void EnableLogging(bool enable) override { loggingEnabled = enable; }
  void RegisterEventListener(SupportEventType type, Listener listener) override;
  void Initialize(std::string domain, std::string appId) override;
  void Login(SupportLoginConfig config) override { logins.push_back(std::move(config)); }
  void FetchUnreadMessageCount() override { ++unreadCountFetches; }
  void Show(std::string entranceId) override { shownEntrances.push_back(std::move(entranceId)); }
  void SetPushToken(std::string token, SupportPushPlatform platform) override {
    pushTokens.push_back({std::move(token), platform});
  }

  // Calls every listener of the type with the JSON text.
  void Raise(SupportEventType type, const std::string& json);
  std::size_t ListenerCount(SupportEventType type) const;

  bool loggingEnabled = false;
  std::vector<Init> inits;
  std::vector<SupportLoginConfig> logins;
  int unreadCountFetches = 0;
  std::vector<std::string> shownEntrances;
  std::vector<PushToken> pushTokens;

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<SupportEventType, Listener>> listeners_;
};

SupportSdk& SupportSdkOf(World& world);

}  // namespace engine
