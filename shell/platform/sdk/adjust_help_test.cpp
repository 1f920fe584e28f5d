/*
 * Checks the attribution wrapper against a recording SDK that keeps the configurations, events and
 * push tokens it receives. Start sends an event of its own, so after it the first tracked event is
 * the start event and those of the test follow from index 1.
 */
#include "shell/platform/sdk/adjust_help.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "testing/sdk_test.h"

namespace Game::SDK {
namespace {

using engine::AttributionEnvironment;
using engine::AttributionLogLevel;

class AdjustHelpTest : public testing::SdkTest {
 protected:
  // Belongs to the fixture's world; a test that creates another world must fetch that world's own
  // recorder.
  engine::RecordingAttributionSdk& sdk = world->Service<engine::RecordingAttributionSdk>();
};

TEST_F(AdjustHelpTest, TheGatewayEntryChoosesTheEnvironmentAndItsLogLevel) {
  struct Case {
    const char* gateway;
    AttributionEnvironment environment;
    AttributionLogLevel level;
  };
  // The last two rows differ from a production name only by a suffix or by case, which pins the
  // exact match.
  const Case cases[] = {
      {"android", AttributionEnvironment::Production, AttributionLogLevel::Suppress},
      {"ios", AttributionEnvironment::Production, AttributionLogLevel::Suppress},
      {"android2", AttributionEnvironment::Sandbox, AttributionLogLevel::Debug},
      {"Android", AttributionEnvironment::Sandbox, AttributionLogLevel::Debug},
  };
  for (const Case& c : cases) {
    // Start works once per world, so each case needs a new one to be configured again.
    testing::TestWorld fresh;
    // The new world takes over the fixture's asset path, so both worlds look for streaming assets
    // in the same place.
    fresh->GetPaths().streamingAssetsPath = world->GetPaths().streamingAssetsPath;
    SetVersion("Default", "Default", c.gateway);
    AdjustHelp::Start();
    const auto& starts = fresh->Service<engine::RecordingAttributionSdk>().starts;
    ASSERT_EQ(starts.size(), 1u) << c.gateway;
    EXPECT_EQ(starts[0].environment, c.environment) << c.gateway;
    EXPECT_EQ(starts[0].logLevel, c.level) << c.gateway;
  }
}

TEST_F(AdjustHelpTest, StartConfiguresTheSdkOnceAndTracksTheStartToken) {
  SetVersion("Default", "Default", "android");
  AdjustHelp::Start();
  // The second call must add neither a configuration nor a start event, as the two counts of 1
  // below show.
  AdjustHelp::Start();
  ASSERT_EQ(sdk.starts.size(), 1u);
  const engine::AttributionConfig& config = sdk.starts[0];
  EXPECT_EQ(config.appToken, kAdjustAppToken);
  EXPECT_TRUE(config.costDataInAttribution);
  EXPECT_EQ(config.callbackObjectName, "UGlobalGameObject");
  ASSERT_EQ(sdk.trackedEvents.size(), 1u);
  EXPECT_EQ(sdk.trackedEvents[0].token, kAdjustStartEventToken);
  EXPECT_FALSE(sdk.trackedEvents[0].revenue);
  auto global = engine::SceneObject::Find("UGlobalGameObject");
  ASSERT_TRUE(global);
  EXPECT_TRUE(global->GetComponent<engine::AttributionSdkHost>());

  engine::AttributionRecord organic;
  organic.network = "Organic";
  sdk.ChangeAttribution(organic);
  // The change is not visible until the world steps, so the flag is still down here.
  EXPECT_FALSE(AdjustHelp::IsAttributionChange());
  world.Step();
  EXPECT_TRUE(AdjustHelp::IsAttributionChange());
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "Attribution changed!"));
  // Nothing lowers the flag by itself; whoever has handled the change does so.
  AdjustHelp::SetIsAttributionChange(false);
  EXPECT_FALSE(AdjustHelp::IsAttributionChange());
}

TEST_F(AdjustHelpTest, RevenueIsCarriedOnlyAboveZero) {
  AdjustHelp::Start();
  const float values[] = {0.0f, -1.0f, 0.99f};
  for (float value : values) AdjustHelp::trackEvent("abc123", value);
  // One start event plus three calls makes four; indexes 1 to 3 match the values 0, -1 and 0.99 in
  // order.
  ASSERT_EQ(sdk.trackedEvents.size(), 4u);
  EXPECT_FALSE(sdk.trackedEvents[1].revenue);
  EXPECT_FALSE(sdk.trackedEvents[2].revenue);
  ASSERT_TRUE(sdk.trackedEvents[3].revenue);
  EXPECT_FLOAT_EQ(static_cast<float>(sdk.trackedEvents[3].revenue->amount), 0.99f);
  EXPECT_EQ(sdk.trackedEvents[3].revenue->currency, "USD");
  EXPECT_EQ(sdk.trackedEvents[3].token, "abc123");
}

TEST_F(AdjustHelpTest, AStagedEventIsSentOnceWithItsParameters) {
  AdjustHelp::Start();
  // Nothing is staged yet, so this pair is dropped and must not appear in the event sent later.
  AdjustHelp::AddCallbackParameter("early", "ignored");
  AdjustHelp::NewtrackEvent("old111");
  // Replaces "old111", which is never sent.
  AdjustHelp::NewtrackEvent("pay222");
  AdjustHelp::AddCallbackParameter("order", "7");
  AdjustHelp::AddPartnerParameter("partner", "p");
  AdjustHelp::SetCallbackId("cb-1");
  AdjustHelp::SendTrackEvent();
  // The first send emptied the slot, so neither this call nor the late callback id has an effect.
  AdjustHelp::SendTrackEvent();
  AdjustHelp::SetCallbackId("late");
  // The start event and "pay222".
  ASSERT_EQ(sdk.trackedEvents.size(), 2u);
  const engine::AttributionEvent& sent = sdk.trackedEvents[1];
  EXPECT_EQ(sent.token, "pay222");
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ(sent.callbackParameters, (Pairs{{"order", "7"}}));
  EXPECT_EQ(sent.partnerParameters, (Pairs{{"partner", "p"}}));
  EXPECT_EQ(sent.callbackId, "cb-1");
}

// Covers both sides of Start: tracking and token calls leave no trace before it, while the
// attribution can be read and the change flag raised.
TEST_F(AdjustHelpTest, BeforeStartOnlyTheAttributionReadsAndTheFlagWork) {
  sdk.adid = "adid-1";
  sdk.attribution = engine::AttributionRecord{};
  sdk.attribution->trackerName = "Organic";
  AdjustHelp::trackEvent("abc123", 1.0f);
  AdjustHelp::NewtrackEvent("abc123");
  AdjustHelp::SendTrackEvent();
  AdjustHelp::SetAdjustToken("push");
  // The SDK already has an id, yet the wrapper hides it until Start has run.
  EXPECT_EQ(AdjustHelp::GetAdjustAdid(), "");
  EXPECT_TRUE(sdk.trackedEvents.empty());
  EXPECT_TRUE(sdk.pushTokens.empty());
  EXPECT_EQ(AdjustHelp::GetAttribution()->trackerName, "Organic");
  AdjustHelp::AttributionChangedCallback({});
  EXPECT_TRUE(AdjustHelp::IsAttributionChange());

  AdjustHelp::Start();
  EXPECT_EQ(AdjustHelp::GetAdjustAdid(), "adid-1");
  // Once started, a missing id also reads as an empty string.
  sdk.adid.reset();
  EXPECT_EQ(AdjustHelp::GetAdjustAdid(), "");
  AdjustHelp::SetAdjustToken("push");
  // A single entry shows that the token given before Start was dropped, not kept for later.
  EXPECT_EQ(sdk.pushTokens, std::vector<std::string>{"push"});
}

}  // namespace
}  // namespace Game::SDK
