/*
 * Local notifications and the push token pass through here to the World's notification service and
 * the device. Registering sets up the channel and hands over the token; adding one turns a delay
 * in seconds into an absolute time and sends it on the same channel id. No call depends on state
 * left behind in this class by another.
 */
#include "shell/platform/sdk/notification_center.h"

#include <chrono>

#include "engine/core/world.h"
#include "engine/device/sdk/local_notifications.h"
#include "shell/platform/device_util.h"

namespace Game::Plat {

namespace {

engine::LocalNotificationService& Notifications() {
  return engine::LocalNotificationsOf(engine::World::Current());
}

}  // namespace

void NotificationCenter::RegisterNotification(std::function<void(const std::string&)> cb) {
  Notifications().RegisterChannel({kChannelId, "Default Channel", "For Generic notifications", 3});
  // The channel is registered by this point, so a null callback or an empty token leaves it in
  // place. The callback runs before this method returns.
  const std::string token = DeviceUtil::GetPushToken();
  if (cb && !token.empty()) cb(token);
}

void NotificationCenter::CancelAllNotifications() { Notifications().CancelAllNotifications(); }

void NotificationCenter::AddLocalNotification(const std::string& type, const std::string& title,
                                              const std::string& subTitle, std::int32_t time,
                                              const std::string& content, const std::string& sound,
                                              std::int32_t badge, const std::string& category,
                                              const std::string& thread) {
  AddLocalNotificationAndroid(type, title, subTitle, time, content, sound, badge, category, thread);
}

void NotificationCenter::AddLocalNotificationAndroid(const std::string&, const std::string& title,
                                                     const std::string&, std::int32_t time,
                                                     const std::string& content, const std::string&,
                                                     std::int32_t, const std::string&,
                                                     const std::string&) {
  // Zero and negative delays are dropped without a message or an error.
  if (time < 1) return;
  // The time comes from the World's wall clock, not the system's directly: with a delay of 60 it
  // is that clock's reading plus one minute.
  const auto fireTime =
      engine::World::Current().GetTime().WallClockNow() + std::chrono::seconds(time);
  Notifications().SendNotification({title, content, fireTime}, kChannelId);
}

}  // namespace Game::Plat
