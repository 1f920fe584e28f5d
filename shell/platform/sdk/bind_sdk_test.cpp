/*
 * Runs short Lua scripts against the bound SDK types and checks the effect on recording services.
 * The scripts reach the types through the global Shell, and results come back either as Lua
 * globals read with Eval or through what a service recorded. An empty string from Run means that
 * the script raised no error.
 */
#include "shell/platform/sdk/bind_sdk.h"

#include <gtest/gtest.h>

#include "engine/device/sdk/attribution_sdk.h"
#include "engine/device/sdk/local_notifications.h"
#include "engine/device/sdk/social_sdk.h"
#include "engine/device/sdk/support_sdk.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Game::SDK {
namespace {

class BindSdkTest : public testing::LuaTest {
 protected:
  // Members are built before this body runs, so the world already exists when the bindings are
  // made.
  BindSdkTest() { Bind(&AddSdkLuaBindings); }

  testing::TestWorld world;
};

TEST_F(BindSdkTest, ShareLinkWithARelativeAddressRaisesAndRunsNoCallback) {
  // The error is caught by pcall inside the script, so Run itself succeeds and the message is left
  // in err.
  ASSERT_EQ(Run(R"(
    called = false
    local function mark() called = true end
    ok, err = pcall(Shell.Game.SDK.FacebookUtil.ShareLink, '/invite', 't', 'd',
                    'https://a.test/p.png', mark, mark)
  )"),
            "");
  EXPECT_FALSE(Eval<bool>("ok"));
  EXPECT_NE(Eval<std::string>("err").find("'/invite' is not an absolute URI"), std::string::npos);
  // The same function serves as both success and failure handler, so this rules out either having
  // run.
  EXPECT_FALSE(Eval<bool>("called"));
}

TEST_F(BindSdkTest, TheManagerAndTheSocialWrapperServeTheScripts) {
  auto& social = world->Service<engine::RecordingSocialSdk>();
  ASSERT_EQ(Run(R"(
    local SDK = Shell.Game.SDK
    SDK.SDKManager.Instance:InitAll()
    adjust = SDK.SDKManager.m_enableAdjust
    kind = SDK.SDK.Adjust
  )"),
            "");
  EXPECT_TRUE(Eval<bool>("adjust"));
  // Pins the number that scripts get for the enum entry.
  EXPECT_EQ(Eval<int>("kind"), 13);
  social.CompleteInit(true);
  ASSERT_EQ(Run(R"(
    local fb = Shell.Game.SDK.FacebookUtil
    fb.FBLogAppEvent('buy', { item = 'sword', count = 2, gift = true, price = 1.5 }, 3)
    fb.Login(function(token) user = token.UserId end, nil)
  )"),
            "");
  ASSERT_EQ(social.appEvents.size(), 1u);
  // Compared without their order: Lua's tables have none.
  EXPECT_EQ(nlohmann::json::parse(social.appEvents[0].parameters.dump()),
            nlohmann::json::parse(R"({"item":"sword","count":2,"gift":true,"price":1.5})"));
  // Answers the login started by the script, whose failure handler was nil.
  social.AnswerLogin(engine::SocialLoginResult{}, engine::SocialAccessToken{"77", "t"});
  EXPECT_EQ(Eval<std::string>("user"), "77");
}

TEST_F(BindSdkTest, TheSupportWrappersStateIsTheScriptsToReadAndWrite) {
  auto& support = world->Service<engine::RecordingSupportSdk>();
  // The amounts tell the callbacks apart: 10 means only the second ran, 1 only the first and 11
  // both.
  ASSERT_EQ(Run(R"(
    local A = Shell.Game.SDK.AIHelpSDK
    runs = 0
    A.ActiveSDK(function() runs = runs + 1 end)
    A.ActiveSDK(function() runs = runs + 10 end)
    initializing = A.m_initializing
  )"),
            "");
  EXPECT_TRUE(Eval<bool>("initializing"));
  support.Raise(engine::SupportEventType::Initialization, "{}");
  // The event takes effect on the main thread, so the callback waits for this step.
  world.Step();
  EXPECT_EQ(Eval<int>("runs"), 10);
  ASSERT_EQ(Run("Shell.Game.SDK.AIHelpSDK.m_unreadMessageArrived = 5"), "");
  // The value written by the script is the one the C++ getter returns.
  EXPECT_EQ(Eval<int>("Shell.Game.SDK.AIHelpSDK.GetNotificationMessageCount()"), 5);
  EXPECT_TRUE(Eval<bool>("Shell.Game.SDK.AIHelpSDK.m_isActive"));
}

TEST_F(BindSdkTest, TheAttributionAndTheNumberTestsReachTheScripts) {
  auto& attribution = world->Service<engine::RecordingAttributionSdk>();
  // An absent attribution reaches Lua as nil rather than as an empty record.
  EXPECT_TRUE(Eval<bool>("Shell.Game.SDK.AdjustHelp.GetAttribution() == nil"));
  attribution.attribution = engine::AttributionRecord{};
  attribution.attribution->campaign = "spring";
  EXPECT_EQ(Eval<std::string>("Shell.Game.SDK.AdjustHelp.GetAttribution().campaign"), "spring");
  EXPECT_TRUE(Eval<bool>("Shell.Game.SDK.FirebaseHelp.IsNumber('1.5')"));
  // Passing nil is answered with false instead of raising an error.
  EXPECT_FALSE(Eval<bool>("Shell.Game.SDK.FirebaseHelp.IsInteger(nil)"));
}

// Confirms that all nine arguments of the call are accepted from Lua and lead to one scheduled
// notification.
TEST_F(BindSdkTest, TheScriptsScheduleLocalNotifications) {
  ASSERT_EQ(Run("Shell.Game.Plat.NotificationCenter.AddLocalNotification("
                "'t', 'Ready', '', 30, 'Your army is ready', '', 0, '', '')"),
            "");
  EXPECT_EQ(world->Service<engine::RecordingNotificationService>().Scheduled().size(), 1u);
}

}  // namespace
}  // namespace Game::SDK
