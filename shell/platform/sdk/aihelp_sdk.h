#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Game::SDK {

// The customer-support SDK's wrapper. The SDK's events come on its own threads and are handed
// to the main thread before they change this state or run the stored callback. Calls made
// before activation are ignored, except that ShowConversation logs its line.
class AIHelpSDK {
 public:
  // The wrapper's state; the scripts read and write every field.
  struct Fields {
    bool m_isActive = false;
    std::int32_t m_unreadMessageArrived = 0;
    std::function<void()> m_initializedCallback;
    bool m_initializing = false;
  };

  AIHelpSDK() = delete;

  static Fields& State();

  static bool IsActive();
  // Runs `cb` once the SDK is active; while it initialises only the latest callback is kept.
  static void ActiveSDK(std::function<void()> cb);
  static void InitializedCallback();
  static void SetUserInfo(const std::string& playerName, const std::string& playerUid,
                          const std::string& serverId, const std::string& tags);
  static void ShowConversation();
  static void ShowFAQs();
  static std::int32_t GetNotificationMessageCount();
  static void SetPushTokenAndPlatform(const std::string& token);
};

}  // namespace Game::SDK
