/*
 * Drives the support wrapper with a recording SDK whose events are raised by the test, mostly from
 * a separate thread. Since the wrapper hands events to the main thread, each test raises an event,
 * may check that nothing has changed yet, and then steps the world to let the handlers run.
 */
#include "shell/platform/sdk/aihelp_sdk.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/device/sdk/support_sdk.h"
#include "testing/sdk_test.h"

namespace Game::SDK {
namespace {

using Strings = std::vector<std::string>;
using engine::SupportEventType;

class AIHelpSDKTest : public testing::SdkTest {
 protected:
  // Drops what the setup logged, so the tests can compare the whole log.
  AIHelpSDKTest() { world.ClearLogs(); }

  // The SDK announces its initialisation from a thread of its own.
  void RaiseFromSdkThread(SupportEventType type, const std::string& json) {
    std::thread sdkThread([this, type, json] { sdk.Raise(type, json); });
    // Joining makes the raise complete before the test goes on; only the work handed to the main
    // thread is still waiting.
    sdkThread.join();
  }

  void Activate() {
    // An empty callback is allowed: activation then completes without calling anything.
    AIHelpSDK::ActiveSDK(nullptr);
    RaiseFromSdkThread(SupportEventType::Initialization, "{}");
    world.Step();
  }

  engine::RecordingSupportSdk& sdk = world->Service<engine::RecordingSupportSdk>();
};

TEST_F(AIHelpSDKTest, OnlyTheLastCallbackBeforeActivationRunsOnceAndLaterOnesRunAtOnce) {
  Strings ran;
  AIHelpSDK::ActiveSDK([&] { ran.push_back("A"); });
  AIHelpSDK::ActiveSDK([&] { ran.push_back("B"); });
  // The second request only replaced the callback; the SDK was initialized once.
  ASSERT_EQ(sdk.inits.size(), 1u);
  EXPECT_EQ(sdk.inits[0].domain, kAIHelpDomain);
  EXPECT_EQ(sdk.inits[0].appId, kAIHelpAppId);
  EXPECT_TRUE(sdk.loggingEnabled);
  RaiseFromSdkThread(SupportEventType::Initialization, R"({"ok":true})");
  // The event has been raised but not yet handled on the main thread.
  EXPECT_FALSE(AIHelpSDK::IsActive());
  EXPECT_TRUE(ran.empty());
  world.Step();
  EXPECT_TRUE(AIHelpSDK::IsActive());
  EXPECT_FALSE(AIHelpSDK::State().m_initializing);
  EXPECT_EQ(ran, Strings{"B"});
  AIHelpSDK::ActiveSDK([&] { ran.push_back("C"); });
  // Now that the SDK is active, C runs inside the call itself, without a step.
  EXPECT_EQ(ran, (Strings{"B", "C"}));
  EXPECT_EQ(sdk.inits.size(), 1u);
  EXPECT_EQ(world.Messages(engine::LogType::Log),
            (Strings{"+++=====m_initializedCallback====", "+++=====m_initializedCallback====",
                     "+++=====InitializedCallback====", "+++=====m_isActive===="}));
}

TEST_F(AIHelpSDKTest, TheEntrancesOpenOnlyOnceActive) {
  AIHelpSDK::ShowConversation();
  AIHelpSDK::ShowFAQs();
  AIHelpSDK::SetPushTokenAndPlatform("push");
  AIHelpSDK::SetUserInfo("Ann", "u1", "s1", "vip");
  EXPECT_TRUE(sdk.shownEntrances.empty());
  EXPECT_TRUE(sdk.pushTokens.empty());
  EXPECT_TRUE(sdk.logins.empty());
  // Of the four calls made too early, only ShowConversation leaves a line, with the state written
  // as "False".
  EXPECT_EQ(world.Messages(engine::LogType::Log), Strings{"+++=====ShowConversation====False"});
  Activate();
  world.ClearLogs();
  AIHelpSDK::ShowConversation();
  AIHelpSDK::ShowFAQs();
  AIHelpSDK::SetPushTokenAndPlatform("push");
  EXPECT_EQ(sdk.shownEntrances, (Strings{"E002", "E001"}));
  EXPECT_EQ(world.Messages(engine::LogType::Log), Strings{"+++=====ShowConversation====True"});
  ASSERT_EQ(sdk.pushTokens.size(), 1u);
  EXPECT_EQ(sdk.pushTokens[0].platform, engine::SupportPushPlatform::FIREBASE);
  // Pins the platform's numeric value as well as its name.
  EXPECT_EQ(static_cast<int>(sdk.pushTokens[0].platform), 2);
}

TEST_F(AIHelpSDKTest, TheUnreadCountComesFromEachUnreadEventWithAnIntegerTaskCount) {
  Activate();
  AIHelpSDK::SetUserInfo("Ann", "u1", "s1", "vip,new");
  ASSERT_EQ(sdk.logins.size(), 1u);
  EXPECT_EQ(sdk.logins[0].userId, "u1");
  EXPECT_EQ(sdk.logins[0].user.userName, "Ann");
  EXPECT_EQ(sdk.logins[0].user.userTags, "vip,new");
  EXPECT_EQ(sdk.logins[0].user.serverId, "s1");
  EXPECT_EQ(sdk.unreadCountFetches, 1);
  EXPECT_EQ(sdk.ListenerCount(SupportEventType::MessageArrival), 1u);
  world.ClearLogs();
  RaiseFromSdkThread(SupportEventType::MessageArrival, R"({"taskCount":3})");
  // The count keeps its initial 0 until the step delivers the event.
  EXPECT_EQ(AIHelpSDK::GetNotificationMessageCount(), 0);
  world.Step();
  EXPECT_EQ(AIHelpSDK::GetNotificationMessageCount(), 3);
  EXPECT_EQ(world.Messages(engine::LogType::Log),
            Strings{R"(AIHELP m_unreadMessageArrived 3 {"taskCount":3})"});
  // In turn: a count that is text, an object without the count, text that is not JSON, and JSON
  // that is not an object.
  const char* unreadable[] = {R"({"taskCount":"4"})", R"({"other":4})", "not json", "[5]"};
  for (const char* json : unreadable) sdk.Raise(SupportEventType::MessageArrival, json);
  world.Step();
  // None of the four resets the count; it stays at the last valid value, 3.
  EXPECT_EQ(AIHelpSDK::GetNotificationMessageCount(), 3);
  AIHelpSDK::SetUserInfo("Ann", "u1", "s1", "vip,new");
  EXPECT_EQ(sdk.ListenerCount(SupportEventType::MessageArrival), 2u);
}

}  // namespace
}  // namespace Game::SDK
