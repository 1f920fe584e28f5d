#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/world.h"

namespace engine {

struct NotificationChannel {
  std::string id;
  std::string name;
  std::string description;
  int importance = 3;  // the platform's default level
};

struct LocalNotification {
  std::string title;
  std::string text;
  std::chrono::system_clock::time_point fireTime;
};

// The platform's local notifications as the shell calls them.
class LocalNotificationService {
 public:
  virtual ~LocalNotificationService() = default;
  // Registering a channel id again replaces the channel.
  virtual void RegisterChannel(NotificationChannel channel) = 0;
  // The platform's id of the scheduled notification.
  virtual int SendNotification(LocalNotification notification, std::string channelId) = 0;
  // Cancels every scheduled and every shown notification of the application.
  virtual void CancelAllNotifications() = 0;
};

// This build's notifications: kept in the World, shown once the World's wall clock reaches
// their fire time (checked at the start of every frame).
class RecordingNotificationService final : public LocalNotificationService {
 public:
  struct Entry {
    int id;
    std::string channelId;
    LocalNotification notification;
  };

  explicit RecordingNotificationService(World& world);
  ~RecordingNotificationService() override;
  RecordingNotificationService(const RecordingNotificationService&) = delete;
  RecordingNotificationService& operator=(const RecordingNotificationService&) = delete;

  void RegisterChannel(NotificationChannel channel) override;
  int SendNotification(LocalNotification notification, std::string channelId) override;
  void CancelAllNotifications() override;

  const std::vector<NotificationChannel>& Channels() const { return channels_; }
  const std::vector<Entry>& Scheduled() const { return scheduled_; }
  const std::vector<Entry>& Shown() const { return shown_; }
  int ChannelRegistrations() const { return channelRegistrations_; }

 private:
  void ShowDue();

  World& world_;
  World::HookId hook_;
  std::vector<NotificationChannel> channels_;
  std::vector<Entry> scheduled_;
  std::vector<Entry> shown_;
  int channelRegistrations_ = 0;
  int lastId_ = 0;
};

LocalNotificationService& LocalNotificationsOf(World& world);

}  // namespace engine
