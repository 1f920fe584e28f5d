#include "shell/platform/sdk/tap_tap_util.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/device/sdk/store_login_sdk.h"
#include "testing/sdk_test.h"

namespace Game::SDK {
namespace {

using Strings = std::vector<std::string>;

const engine::StoreProfile kProfile{"Ann", "http://a.test/a.png", "o1", "u1"};

class TapTapUtilTest : public testing::SdkTest {
 protected:
  const engine::StoreAccessToken kToken{"kid-1", kStoreTokenText};

  TapTapUtilTest() {
    TapTapUtil::Init(kTapTapClientId);
    world.ClearLogs();
  }
  engine::RecordingStoreLoginSdk& sdk = world->Service<engine::RecordingStoreLoginSdk>();
};

TEST_F(TapTapUtilTest, AStoredTokenGoesStraightToTheProfileAndItsEvent) {
  TapTapUtil::Login();
  sdk.AnswerAccessToken(std::optional(kToken));
  EXPECT_EQ(sdk.PendingProfiles(), 0u);
  world.Step();
  sdk.AnswerProfile(kProfile);
  EXPECT_TRUE(events.Events().empty());
  world.Step();
  EXPECT_EQ(events.Events(), Strings{"FS_CMD_TAPTAP_LOGIN_SUCCEED string:" + kProfile.ToJson()});
  EXPECT_EQ(world.Messages(engine::LogType::Log), Strings{"已登录"});
  EXPECT_EQ(sdk.PendingLogins(), 0u);
}

TEST_F(TapTapUtilTest, ACancelledLoginLogsItsCodeThenRaisesTheErrorEvent) {
  TapTapUtil::Login();
  sdk.AnswerAccessToken(engine::Failure("no stored token"));
  world.Step();
  ASSERT_EQ(sdk.PendingLogins(), 1u);
  sdk.AnswerLogin(engine::Failure(
      "login cancelled", {engine::kStoreLoginCancelled, engine::StoreLoginErrorCategory()}));
  world.Step();
  EXPECT_EQ(
      world.Messages(engine::LogType::Log),
      (Strings{"当前未登录", "encounter exception:80002 message:login cancelled", "登录取消"}));
  EXPECT_EQ(events.Events(), Strings{"FS_CMD_TAPTAP_LOGIN_ERROR string:login cancelled"});
  EXPECT_EQ(sdk.PendingProfiles(), 0u);
}

TEST_F(TapTapUtilTest, OtherLoginFailuresRaiseTheErrorEventWithTheirMessage) {
  TapTapUtil::TapTapLogin();
  sdk.AnswerLogin(engine::Failure("server busy", {500, engine::StoreLoginErrorCategory()}));
  world.Step();
  TapTapUtil::TapTapLogin();
  sdk.AnswerLogin(engine::Failure("socket closed"));
  world.Step();
  EXPECT_EQ(world.Messages(engine::LogType::Log),
            Strings{"encounter exception:500 message:server busy"});
  EXPECT_EQ(events.Events(), (Strings{"FS_CMD_TAPTAP_LOGIN_ERROR string:server busy",
                                      "FS_CMD_TAPTAP_LOGIN_ERROR string:socket closed"}));
}

TEST_F(TapTapUtilTest, AWaitThatYieldsNoTokenGoesToTheLoginStep) {
  TapTapUtil::GetAccessToken();
  sdk.AnswerAccessToken(std::optional<engine::StoreAccessToken>());
  world.Step();
  EXPECT_EQ(sdk.PendingLogins(), 1u);
  EXPECT_EQ(sdk.PendingProfiles(), 0u);
  sdk.AnswerLogin(kToken);
  world.Step();
  EXPECT_EQ(sdk.PendingProfiles(), 1u);
  EXPECT_EQ(world.Messages(engine::LogType::Log), (Strings{"当前未登录", "登录成功"}));
}

TEST_F(TapTapUtilTest, AFailedProfileStepRaisesNoEventAndIsLoggedAsAnError) {
  TapTapUtil::GetProfile();
  sdk.AnswerProfile(engine::Failure("profile unavailable"));
  world.Step();
  EXPECT_TRUE(events.Events().empty());
  EXPECT_EQ(world.Messages(engine::LogType::Exception), Strings{"profile unavailable"});
}

TEST_F(TapTapUtilTest, ACompletionOnAnotherThreadContinuesInTheNextFrame) {
  TapTapUtil::TapTapLogin();
  std::thread sdkThread([this] { sdk.AnswerLogin(engine::Failure("socket closed")); });
  sdkThread.join();
  EXPECT_TRUE(events.Events().empty());
  world.Step();
  EXPECT_EQ(events.Events(), Strings{"FS_CMD_TAPTAP_LOGIN_ERROR string:socket closed"});
}

TEST(TapTapUtilBeforeInit, CallsAreIgnored) {
  testing::TestWorld world;
  auto& sdk = world->Service<engine::RecordingStoreLoginSdk>();
  TapTapUtil::Login();
  TapTapUtil::TapTapLogin();
  TapTapUtil::GetProfile();
  TapTapUtil::LogOut();
  EXPECT_EQ(sdk.PendingTokenRequests() + sdk.PendingLogins() + sdk.PendingProfiles(), 0u);
  EXPECT_EQ(sdk.logouts, 0);
}

}  // namespace
}  // namespace Game::SDK
