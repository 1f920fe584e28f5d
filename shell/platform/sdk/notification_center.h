#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace Game::Plat {

// The scripts' local notifications on the one channel "default_channel", and the device's push
// token. Nothing of its own is kept: a scheduled notification's id is not, so single
// notifications cannot be cancelled.
class NotificationCenter {
 public:
  static constexpr const char* kChannelId = "default_channel";

  NotificationCenter() = delete;

  // Registers the channel (again on every call), then hands a non-empty push token to `cb`.
  static void RegisterNotification(std::function<void(const std::string&)> cb);
  // Every scheduled and every shown notification of the application.
  static void CancelAllNotifications();
  static void AddLocalNotification(const std::string& type, const std::string& title,
                                   const std::string& subTitle, std::int32_t time,
                                   const std::string& content, const std::string& sound,
                                   std::int32_t badge, const std::string& category,
                                   const std::string& thread);
  // Schedules `title` and `content` to fire `time` seconds from now; nothing below 1 second.
  // The other arguments have no use on this platform.
  static void AddLocalNotificationAndroid(const std::string& type, const std::string& title,
                                          const std::string& subTitle, std::int32_t time,
                                          const std::string& content, const std::string& sound,
                                          std::int32_t badge, const std::string& category,
                                          const std::string& thread);
};

}  // namespace Game::Plat
