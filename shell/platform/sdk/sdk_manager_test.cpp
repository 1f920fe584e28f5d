/*
 * These tests follow SDKManager from the channel name to the SDKs it starts, and from script calls
 * to the Lua events they raise. Recording SDKs stand behind each route, and a test supplies their
 * answers itself. The parameterised part checks InitAll and pause handling per channel; the
 * SocialRoutes part begins with an initialised Facebook SDK and checks logins, shares and
 * tracking. The channel has to be set before InitAll, which reads it once.
 */
#include "shell/platform/sdk/sdk_manager.h"

#include <gtest/gtest.h>

#include "engine/device/sdk/attribution_sdk.h"
#include "engine/device/sdk/social_sdk.h"
#include "engine/device/sdk/store_login_sdk.h"
#include "engine/device/sdk/tracking_sdk.h"
#include "shell/platform/sdk/adjust_help.h"
#include "testing/sdk_test.h"

namespace Game::SDK {
namespace {

using Strings = std::vector<std::string>;

// The recording SDKs are taken from the fixture's World, where the manager's helpers find the same
// objects.
class SDKManagerTest : public testing::SdkTest {
 protected:
  engine::RecordingSocialSdk& social = world->Service<engine::RecordingSocialSdk>();
  engine::RecordingAttributionSdk& attribution = world->Service<engine::RecordingAttributionSdk>();
  engine::RecordingTrackingSdk& tracking = world->Service<engine::RecordingTrackingSdk>();
  engine::RecordingStoreLoginSdk& store = world->Service<engine::RecordingStoreLoginSdk>();
};

// One row of expectations: a channel, its sub-channel and the SDKs that should start there.
// `adjust` also serves as the expected value of the Firebase flag, since both belong to "Default"
// alone.
struct ChannelCase {
  const char* channel;
  const char* sub;
  bool social, adjust, tracking, storeLogin;
};

class InitAllByChannel : public SDKManagerTest,
                         public ::testing::WithParamInterface<ChannelCase> {};

TEST_P(InitAllByChannel, StartsTheSdksOfTheChannelAndRoutesPauseToTheSocialSdk) {
  const ChannelCase& c = GetParam();
  // The version must be in place before InitAll, which picks the SDKs by the channel's name.
  SetVersion(c.channel, c.sub);
  SDKManager& manager = SDKManager::Instance();
  manager.InitAll();
  EXPECT_EQ(manager.m_enableFacebook, c.social);
  EXPECT_EQ(manager.m_enableAdjust, c.adjust);
  EXPECT_EQ(manager.m_enableFirebase, c.adjust);
  EXPECT_EQ(social.inits, c.social ? 1 : 0);
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(attribution.starts.size(), c.adjust ? 1u : 0u);
  if (c.adjust) {
    // InitAll has already started this SDK; a second Start must not record the start event again,
    // so one event remains.
    AdjustHelp::Start();
    ASSERT_EQ(attribution.trackedEvents.size(), 1u);
    EXPECT_EQ(attribution.trackedEvents[0].token, kAdjustStartEventToken);
    EXPECT_EQ(attribution.starts[0].appToken, kAdjustAppToken);
  }
  ASSERT_EQ(tracking.starts.size(), c.tracking ? 1u : 0u);
  if (c.tracking) {
    EXPECT_EQ(tracking.starts[0].appKey, kReyunAppKey);
    EXPECT_EQ(tracking.starts[0].channelId, "_default_");
  }
  EXPECT_EQ(store.clientIds, c.storeLogin ? Strings{kTapTapClientId} : Strings{});

  // Completion is triggered on channels without Facebook as well, so the resume below meets the
  // same SDK state in every row.
  social.CompleteInit(true);
  // Completion may already have activated the app, so the count is taken here and only the change
  // made by pause and resume is compared.
  const int activations = social.activations;
  manager.OnApplicationPause(true);
  EXPECT_EQ(social.activations, activations);
  // On a Facebook channel the SDK is initialised by now, so the resume adds one activation and no
  // second start. On the others the manager's flag stops it.
  manager.OnApplicationPause(false);
  EXPECT_EQ(social.activations, activations + (c.social ? 1 : 0));
  EXPECT_EQ(social.inits, c.social ? 1 : 0);
}

// The four flags are Facebook, Adjust, tracking and store login. "Huawei_cn" checks that a name
// that merely begins like a known channel starts nothing, and "Myket" that an unlisted one does
// the same.
INSTANTIATE_TEST_SUITE_P(
    Channels, InitAllByChannel,
    ::testing::Values(ChannelCase{"Default", "Default", true, true, false, false},
                      ChannelCase{"Huawei", "Default", true, false, false, false},
                      ChannelCase{"Russia", "Default", true, false, false, false},
                      ChannelCase{"Huawei_cn", "Default", false, false, false, false},
                      ChannelCase{"TouTiao", "Default", false, false, true, false},
                      ChannelCase{"Tap", "DouYin", false, false, false, true},
                      ChannelCase{"Myket", "Default", false, false, false, false}),
    [](const ::testing::TestParamInfo<ChannelCase>& info) {
      // GoogleTest needs unique names of letters, digits and underscores; joining the two parts
      // gives, for example, "TapDouYin".
      return std::string(info.param.channel) + info.param.sub;
    });

TEST_F(SDKManagerTest, AResumeBeforeTheSocialSdkInitialisedStartsItAndActivatesOnCompletion) {
  SetVersion("Huawei");
  SDKManager::Instance().InitAll();
  SDKManager::Instance().OnApplicationPause(false);
  // One start comes from InitAll and one from the resume, because the first has not completed yet.
  EXPECT_EQ(social.inits, 2);
  social.CompleteInit(false);
  // This message must come from the completion given by Init, since the resume's completion logs
  // nothing.
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "[FBLog]: Failed to Initialize the Facebook SDK"));
  social.CompleteInit(true);
  // The failed completion activated nothing, so the successful one accounts for the single
  // activation.
  EXPECT_EQ(social.activations, 1);
  EXPECT_EQ(social.AppId(), kFacebookAppId);
}

class SocialRoutes : public SDKManagerTest {
 protected:
  // Start-up is finished and its messages cleared, so each test sees just its own log. "Default"
  // also starts Adjust, which leaves one tracked event behind before a test begins.
  SocialRoutes() {
    SetVersion("Default");
    SDKManager::Instance().InitAll();
    social.CompleteInit(true);
    world.ClearLogs();
  }
};

TEST_F(SocialRoutes, ALoginGoesThroughTheProfileQueryToTheSucceededEvent) {
  SDKManager::Instance().Login(static_cast<int>(SDK::Facebook));
  ASSERT_EQ(social.loginPermissions, (std::vector<Strings>{{"public_profile", "email"}}));
  // The token passed with the answer makes the SDK count as logged in, which is what the wrapper
  // tests for success.
  social.AnswerLogin(engine::SocialLoginResult{false, std::nullopt, "{}"},
                     engine::SocialAccessToken{"1001", kSocialTokenText});
  EXPECT_EQ(social.graphQueries, Strings{"me?fields=id,name,picture"});
  // The login alone raises no event; that happens after the profile answer arrives.
  EXPECT_TRUE(events.Events().empty());
  const std::string answer = R"({"id":"1001","name":"Ann","picture":{"data":{"url":"u"}}})";
  social.AnswerGraph(answer);
  // The id in the event comes from the access token, and the answer is passed on as raw text
  // without being parsed.
  EXPECT_EQ(events.Events(), Strings{"FS_CMD_FACEBOOK_LOGIN_SUCCEED string:1001 string:" + answer});
  EXPECT_EQ(world.Messages(engine::LogType::Log),
            (Strings{"[FBLog]: Facebook Login Succeed", "[FBLog]: MyInfo->" + answer}));
}

TEST_F(SocialRoutes, ACancelledOrFailedLoginRaisesTheFailedEvent) {
  SDKManager& manager = SDKManager::Instance();
  manager.Login(static_cast<int>(SDK::Facebook));
  // No token comes with these answers, so the SDK stays logged out and the wrapper takes its
  // failure path.
  social.AnswerLogin(engine::SocialLoginResult{true, std::nullopt, "{\"c\":1}"});
  manager.Login(static_cast<int>(SDK::Facebook));
  social.AnswerLogin(engine::SocialLoginResult{false, "denied", "{}"});
  manager.Login(static_cast<int>(SDK::Facebook));
  // A failure without a result raises no event: three logins lead to two events, and the third
  // shows up only as "Null Response" in the log.
  social.AnswerLogin(engine::Failure("no result"));
  EXPECT_EQ(events.Events(), (Strings{"FS_CMD_FACEBOOK_LOGIN_FAILED boolean:true nil:nil",
                                      "FS_CMD_FACEBOOK_LOGIN_FAILED boolean:false string:denied"}));
  // Each failed login with a result writes two lines, the error text and then the raw result. A
  // cancelled one has no error, so nothing follows the arrow.
  EXPECT_EQ(world.Messages(engine::LogType::Log),
            (Strings{"[FBLog]: Facebook Login Faild->", "[FBLog]: {\"c\":1}",
                     "[FBLog]: Facebook Login Faild->denied", "[FBLog]: {}",
                     "[FBLog]: Null Response\n"}));
  // A failed login must not go on to the profile query.
  EXPECT_TRUE(social.graphQueries.empty());
}

TEST_F(SocialRoutes, SharesRaiseTheirEventsAndOtherKindsAreIgnored) {
  SDKManager& manager = SDKManager::Instance();
  manager.Share(static_cast<int>(SDK::Facebook), "https://game.test/invite", "Title", "Desc",
                "https://game.test/p.png");
  ASSERT_EQ(social.sharedLinks.size(), 1u);
  EXPECT_EQ(social.sharedLinks[0].photoUrl, "https://game.test/p.png");
  // A default result has neither an error nor a post id; it counts as a success with an empty id.
  social.AnswerShare(engine::SocialShareResult{});
  manager.Share(static_cast<int>(SDK::Facebook), "https://game.test/i", "t", "d",
                "https://game.test/p.png");
  social.AnswerShare(engine::SocialShareResult{false, std::nullopt, "post_9", "{}"});
  manager.Share(static_cast<int>(SDK::Facebook), "https://game.test/i", "t", "d",
                "https://game.test/p.png");
  social.AnswerShare(engine::SocialShareResult{false, "network down", std::nullopt, "{}"});
  manager.Share(static_cast<int>(SDK::Facebook), "https://game.test/i", "t", "d",
                "https://game.test/p.png");
  // The error here is present but empty, so cancellation alone makes this a failure, and the event
  // carries an empty string where an absent error would give nil.
  social.AnswerShare(engine::SocialShareResult{true, "", std::nullopt, "{}"});
  manager.Share(static_cast<int>(SDK::FireBase), "https://game.test/i", "t", "d",
                "https://game.test/p.png");
  // The share sent as FireBase does not reach the SDK, so the four Facebook ones are all that is
  // recorded.
  EXPECT_EQ(social.sharedLinks.size(), 4u);
  EXPECT_EQ(events.Events(),
            (Strings{"FS_CMD_FACEBOOK_SHARE_SUCCEED string:",
                     "FS_CMD_FACEBOOK_SHARE_SUCCEED string:post_9",
                     "FS_CMD_FACEBOOK_SHARE_FAILED boolean:false string:network down",
                     "FS_CMD_FACEBOOK_SHARE_FAILED boolean:true string:"}));
}

TEST_F(SocialRoutes, TrackEventReachesTheAttributionSdkOnlyForItsKind) {
  SDKManager& manager = SDKManager::Instance();
  manager.TrackEvent(static_cast<int>(SDK::Adjust), kAdjustEnterGameEventToken);
  // The kind decides the route: this token is sent as a Facebook event and goes nowhere.
  manager.TrackEvent(static_cast<int>(SDK::Facebook), kAdjustDownloadAcceptedEventToken);
  // The first of the two is the start event from InitAll, so the one tracked by this test is at
  // index 1.
  ASSERT_EQ(attribution.trackedEvents.size(), 2u);
  EXPECT_EQ(attribution.trackedEvents[1].token, kAdjustEnterGameEventToken);
  EXPECT_FALSE(attribution.trackedEvents[1].revenue);
}

TEST_F(SDKManagerTest, WithoutTheirSdkTrackingLoginsAndLogoutsDoNothing) {
  // This channel starts none of the SDKs, so every call below meets one that is not running.
  SetVersion("Huawei_cn");
  SDKManager& manager = SDKManager::Instance();
  manager.InitAll();
  manager.TrackEvent(static_cast<int>(SDK::Adjust), kAdjustEnterGameEventToken);
  manager.Login(static_cast<int>(SDK::Facebook));
  manager.Login(static_cast<int>(SDK::TapTap));
  manager.LogOut(static_cast<int>(SDK::TapTap));
  // The addresses are valid on purpose: a bad one would throw before the missing initialisation
  // could make the call a no-op.
  manager.Share(static_cast<int>(SDK::Facebook), "https://game.test/i", "t", "d",
                "https://game.test/p.png");
  EXPECT_TRUE(attribution.trackedEvents.empty());
  EXPECT_TRUE(social.loginPermissions.empty());
  EXPECT_TRUE(social.sharedLinks.empty());
  EXPECT_EQ(store.PendingTokenRequests(), 0u);
  EXPECT_EQ(store.logouts, 0);
}

}  // namespace
}  // namespace Game::SDK
