/*
 * These tests drive the Facebook wrapper against a recording SDK that answers only when a test
 * tells it to. They cover start-up and repeated activation, the silence of calls made too early,
 * the address checks of link sharing, the profile query while logged out, and the contents of app
 * events. Tests that need a ready SDK call Init and then CompleteInit(true), in that order.
 */
#include "shell/platform/sdk/facebook_util.h"

#include <gtest/gtest.h>

#include "testing/sdk_test.h"

namespace Game::SDK {
namespace {

using Strings = std::vector<std::string>;

class FacebookUtilTest : public testing::SdkTest {
 protected:
  // The wrapper finds this same object through the current World, so what it asks for can be read
  // back here.
  engine::RecordingSocialSdk& sdk = world->Service<engine::RecordingSocialSdk>();
};

TEST_F(FacebookUtilTest, InitLogsTheSdksStateAndActivatesTheApp) {
  world.ClearLogs();
  FacebookUtil::Init();
  // Init only hands over the completion; this call runs it, which writes the first three messages.
  // The fourth, "False", comes from the visibility change.
  sdk.CompleteInit(true);
  sdk.ChangeVisibility(false);
  EXPECT_EQ(world.Messages(engine::LogType::Log),
            (Strings{"[FBLog]: OnInitCompleteCalled IsLoggedIn=False IsInitialized=True",
                     std::string("[FBLog]: AppId: ") + kFacebookAppId,
                     "[FBLog]: GraphApiVersion: v16.0", "[FBLog]: False"}));
  EXPECT_EQ(sdk.activations, 1);
  // The SDK is initialised by now, so the second Init adds an activation (1 to 2) and no new
  // start.
  FacebookUtil::Init();
  EXPECT_EQ(sdk.inits, 1);
  EXPECT_EQ(sdk.activations, 2);
}

TEST_F(FacebookUtilTest, CallsBeforeTheSdkInitialisedAreIgnoredSilently) {
  world.ClearLogs();
  bool called = false;
  FacebookUtil::Login([&](const engine::SocialAccessToken&) { called = true; },
                      [&](bool, const std::optional<std::string>&) { called = true; });
  // Both addresses must be well formed here, because ShareLink checks them before readiness and
  // would throw otherwise.
  FacebookUtil::ShareLink(
      "https://a.test/x", "t", "d", "https://a.test/p.png",
      [&](const std::string&) { called = true; },
      [&](bool, const std::optional<std::string>&) { called = true; });
  FacebookUtil::GetMyInfo([&](const std::string&) { called = true; });
  FacebookUtil::FBLogAppEvent("level_up", engine::Json::object(), 1.0f);
  FacebookUtil::LogOut();
  EXPECT_FALSE(called);
  EXPECT_TRUE(sdk.loginPermissions.empty());
  EXPECT_TRUE(sdk.sharedLinks.empty());
  EXPECT_TRUE(sdk.graphQueries.empty());
  EXPECT_TRUE(sdk.appEvents.empty());
  EXPECT_EQ(sdk.logouts, 0);
  EXPECT_TRUE(world.Logs().empty());
}

TEST_F(FacebookUtilTest, ShareLinkRefusesAnAddressThatIsMissingOrNotAbsolute) {
  FacebookUtil::Init();
  sdk.CompleteInit(true);
  // In order: missing, empty, a rooted path, a relative path, a space inside, and a colon with no
  // scheme before it.
  const std::optional<std::string> bad[] = {std::nullopt,         "",         "/share/x", "share/x",
                                            "https://a.test/a b", "://a.test"};
  int called = 0;
  // Each bad address is tried once as the link and once as the picture, with a good one in the
  // other place, so that each check is proved by itself.
  for (const auto& address : bad) {
    auto succeed = [&](const std::string&) { ++called; };
    auto failed = [&](bool, const std::optional<std::string>&) { ++called; };
    EXPECT_THROW(
        FacebookUtil::ShareLink(address, "t", "d", "https://a.test/p.png", succeed, failed),
        std::invalid_argument)
        << address.value_or("(missing)");
    EXPECT_THROW(FacebookUtil::ShareLink("https://a.test/x", "t", "d", address, succeed, failed),
                 std::invalid_argument)
        << address.value_or("(missing)");
  }
  EXPECT_TRUE(sdk.sharedLinks.empty());
  EXPECT_EQ(called, 0);
  EXPECT_TRUE(IsAbsoluteUri("mailto:ann@a.test"));
  EXPECT_TRUE(IsAbsoluteUri("https://a.test/p.png?x=1#y"));
}

TEST_F(FacebookUtilTest, GetMyInfoWhileLoggedOutLogsAndNeverCallsBack) {
  FacebookUtil::Init();
  sdk.CompleteInit(true);
  // Start-up has already logged its state; clearing leaves just the message of GetMyInfo to
  // compare.
  world.ClearLogs();
  bool called = false;
  FacebookUtil::GetMyInfo([&](const std::string&) { called = true; });
  EXPECT_FALSE(called);
  EXPECT_TRUE(sdk.graphQueries.empty());
  EXPECT_EQ(world.Messages(engine::LogType::Log), Strings{"[FBLog]: Facebook Not Login"});
}

TEST_F(FacebookUtilTest, AppEventsCarryTheirNameValueAndParameters) {
  FacebookUtil::Init();
  sdk.CompleteInit(true);
  FacebookUtil::FBLogAppEvent("purchase", engine::Json{{"item", "sword"}, {"count", 2}}, 4.5f);
  ASSERT_EQ(sdk.appEvents.size(), 1u);
  EXPECT_EQ(sdk.appEvents[0].name, "purchase");
  EXPECT_FLOAT_EQ(sdk.appEvents[0].valueToSum, 4.5f);
  EXPECT_EQ(sdk.appEvents[0].parameters["count"], 2);
}

}  // namespace
}  // namespace Game::SDK
