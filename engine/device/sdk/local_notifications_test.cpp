/*
 * Checks scheduling, cancelling and channel replacement against a wall clock the tests move by
 * hand. Changing the clock shows nothing by itself: each test steps the world afterwards so that
 * the service looks at the time again.
 */
#include "engine/device/sdk/local_notifications.h"

#include <gtest/gtest.h>

#include "testing/test_world.h"

namespace engine {
namespace {

using namespace std::chrono_literals;

class LocalNotificationsTest : public ::testing::Test {
 protected:
  LocalNotificationsTest() {
    // The clock reads the member at each call, so adding to it is enough to move time.
    world->GetTime().SetWallClock([this] { return now; });
  }

  testing::TestWorld world;
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + 1000h;
  // Initialised from the world, so it must stay declared after it.
  RecordingNotificationService& service = world->Service<RecordingNotificationService>();
};

TEST_F(LocalNotificationsTest, ANotificationIsShownOnceTheWallClockReachesItsFireTime) {
  // The later one is scheduled first, which shows that fire time and not insertion order decides.
  service.SendNotification({"Late", "second", now + 90s}, "default_channel");
  service.SendNotification({"Early", "first", now + 30s}, "default_channel");
  world.Step();
  EXPECT_EQ(service.Scheduled().size(), 2u);
  // Now equals the early fire time exactly, and that already counts as due.
  now += 30s;
  world.Step();
  ASSERT_EQ(service.Shown().size(), 1u);
  EXPECT_EQ(service.Shown()[0].notification.title, "Early");
  ASSERT_EQ(service.Scheduled().size(), 1u);
  EXPECT_EQ(service.Scheduled()[0].notification.title, "Late");
  now += 1h;
  world.Step();
  EXPECT_TRUE(service.Scheduled().empty());
  EXPECT_EQ(service.Shown().size(), 2u);
}

TEST_F(LocalNotificationsTest, CancelAllRemovesScheduledAndShownOnes) {
  const int first = service.SendNotification({"Same", "a", now}, "default_channel");
  const int second = service.SendNotification({"Same", "b", now + 10s}, "default_channel");
  EXPECT_NE(first, second);
  // One step puts the first notification in shown and leaves the second scheduled, so the cancel
  // has both lists to clear.
  world.Step();
  ASSERT_EQ(service.Shown().size(), 1u);
  service.CancelAllNotifications();
  now += 1h;
  world.Step();
  EXPECT_TRUE(service.Scheduled().empty());
  EXPECT_TRUE(service.Shown().empty());
}

TEST_F(LocalNotificationsTest, RegisteringAChannelIdAgainReplacesIt) {
  service.RegisterChannel({"default_channel", "Old", "old", 2});
  service.RegisterChannel({"other", "Other", "other", 4});
  // The replacement keeps the old position, so index 0 holds the new data. Three registrations
  // leave two channels.
  service.RegisterChannel({"default_channel", "Default Channel", "new", 3});
  ASSERT_EQ(service.Channels().size(), 2u);
  EXPECT_EQ(service.Channels()[0].name, "Default Channel");
  EXPECT_EQ(service.Channels()[0].importance, 3);
  EXPECT_EQ(service.ChannelRegistrations(), 3);
}

}  // namespace
}  // namespace engine
