/*
 * Holds notifications in memory and moves them from scheduled to shown as the world's wall clock
 * passes their fire times. A frame hook drives that move, so a notification that is already due
 * still waits for the next frame.
 */
#include "engine/device/sdk/local_notifications.h"

#include <algorithm>

namespace engine {

RecordingNotificationService::RecordingNotificationService(World& world)
    : world_(world), hook_(world.AddFrameHook(World::FramePhase::Input, [this] { ShowDue(); })) {}

// The hook captures this object, so it must not outlive it.
RecordingNotificationService::~RecordingNotificationService() { world_.RemoveFrameHook(hook_); }

void RecordingNotificationService::RegisterChannel(NotificationChannel channel) {
  ++channelRegistrations_;
  auto same = std::find_if(channels_.begin(), channels_.end(),
                           [&](const NotificationChannel& c) { return c.id == channel.id; });
  if (same != channels_.end()) {
    *same = std::move(channel);
  } else {
    channels_.push_back(std::move(channel));
  }
}

int RecordingNotificationService::SendNotification(LocalNotification notification,
                                                   std::string channelId) {
  // Ids start at 1 and keep counting after a cancel, so an old id is not handed out again.
  scheduled_.push_back({++lastId_, std::move(channelId), std::move(notification)});
  return lastId_;
}

void RecordingNotificationService::CancelAllNotifications() {
  scheduled_.clear();
  shown_.clear();
}

void RecordingNotificationService::ShowDue() {
  const auto now = world_.GetTime().WallClockNow();
  // Entries still in the future stay in front and due ones go to the back, both in scheduling
  // order. With now at 100 and fire times 130, 90 and 100, 130 stays while 90 and 100 are shown.
  auto due = std::stable_partition(scheduled_.begin(), scheduled_.end(),
                                   [now](const Entry& e) { return e.notification.fireTime > now; });
  std::move(due, scheduled_.end(), std::back_inserter(shown_));
  scheduled_.erase(due, scheduled_.end());
}

LocalNotificationService& LocalNotificationsOf(World& world) {
  return world.Service<RecordingNotificationService>();
}

}  // namespace engine
