/*
 * The notification tests run against a recording service and a wall clock they move by hand.
 * Delays are checked by advancing the clock and stepping the World, which is when due
 * notifications move from scheduled to shown. The registration test builds a new World for each
 * channel, so that its counts start afresh.
 */
#include "shell/platform/sdk/notification_center.h"

#include <gtest/gtest.h>

#include "engine/device/java_bridge.h"
#include "engine/device/sdk/local_notifications.h"
#include "shell/platform/android_device.h"
#include "testing/sdk_test.h"

namespace Game::Plat {
namespace {

using namespace std::chrono_literals;

class NotificationCenterTest : public testing::SdkTest {
 protected:
  NotificationCenterTest() {
    // The clock reads the fixture's `now` on every query, so changing that member is enough to
    // move the World's time.
    world->GetTime().SetWallClock([this] { return now; });
  }

  // The text is derived from the title, so "Build done" is expected to carry "Build done text".
  void Add(const std::string& title, int time) {
    NotificationCenter::AddLocalNotification("type", title, "sub", time, title + " text", "sound",
                                             1, "category", "thread");
  }

  // A fixed start, 5000 hours after the epoch, makes the fire times exact and independent of the
  // real clock.
  std::chrono::system_clock::time_point now = std::chrono::system_clock::time_point{} + 5000h;
  engine::RecordingNotificationService& service =
      world->Service<engine::RecordingNotificationService>();
};

TEST_F(NotificationCenterTest, ADelayOfAtLeastOneSecondSchedulesOnTheDefaultChannel) {
  Add("Zero", 0);
  Add("Negative", -5);
  // The delays 0 and -5 both fall below the one-second minimum.
  EXPECT_TRUE(service.Scheduled().empty());
  Add("Build done", 60);
  ASSERT_EQ(service.Scheduled().size(), 1u);
  const auto& entry = service.Scheduled()[0];
  EXPECT_EQ(entry.channelId, "default_channel");
  EXPECT_EQ(entry.notification.title, "Build done");
  EXPECT_EQ(entry.notification.text, "Build done text");
  EXPECT_EQ(entry.notification.fireTime, now + 60s);
  // At 59 of 60 seconds nothing is shown; one more second reaches the fire time exactly, and that
  // is enough.
  now += 59s;
  world.Step();
  EXPECT_TRUE(service.Shown().empty());
  now += 1s;
  world.Step();
  EXPECT_EQ(service.Shown().size(), 1u);
}

TEST_F(NotificationCenterTest, NotificationsOfOneTitleAllFireAndCancelAllRemovesThem) {
  Add("Same", 1);
  // The second notification goes in through the Android method directly, with the same title, to
  // show that neither replaces the other.
  NotificationCenter::AddLocalNotificationAndroid("", "Same", "", 1, "", "", 0, "", "");
  now += 1s;
  world.Step();
  EXPECT_EQ(service.Shown().size(), 2u);
  // With two shown and one still scheduled, the cancel has to empty both lists.
  Add("Later", 3600);
  NotificationCenter::CancelAllNotifications();
  EXPECT_TRUE(service.Shown().empty());
  EXPECT_TRUE(service.Scheduled().empty());
}

TEST_F(NotificationCenterTest, RegisteringSetsUpTheChannelAndHandsOverOnlyAPushToken) {
  struct Case {
    const char* channel;
    std::vector<std::string> tokens;
  };
  // The bridge answers "push-1" in every case, yet for Huawei no token is expected, so the channel
  // decides whether one is handed over.
  const Case cases[] = {{"Default", {"push-1"}}, {"Tap", {"push-1"}}, {"Huawei", {}}};
  for (const Case& c : cases) {
    testing::TestWorld fresh;
    fresh->GetPaths().streamingAssetsPath = world->GetPaths().streamingAssetsPath;
    SetVersion(c.channel);
    fresh->Service<engine::JavaBridge>().ScriptResult(Android::AndroidDevice::kDelegateClass,
                                                      "GetPushToken", std::string("push-1"));
    std::vector<std::string> tokens;
    NotificationCenter::RegisterNotification([&](const std::string& t) { tokens.push_back(t); });
    // A null callback must be tolerated and still registers the channel, which makes the second of
    // the two registrations counted below.
    NotificationCenter::RegisterNotification(nullptr);
    EXPECT_EQ(tokens, c.tokens) << c.channel;
    // This local hides the fixture's member of the same name, which belongs to the outer World and
    // sees none of these calls.
    auto& service = fresh->Service<engine::RecordingNotificationService>();
    EXPECT_EQ(service.ChannelRegistrations(), 2);
    // Registering the same id twice leaves a single channel.
    ASSERT_EQ(service.Channels().size(), 1u);
    const engine::NotificationChannel& channel = service.Channels()[0];
    EXPECT_EQ(channel.id, "default_channel");
    EXPECT_EQ(channel.name, "Default Channel");
    EXPECT_EQ(channel.description, "For Generic notifications");
    EXPECT_EQ(channel.importance, 3);
  }
}

}  // namespace
}  // namespace Game::Plat
