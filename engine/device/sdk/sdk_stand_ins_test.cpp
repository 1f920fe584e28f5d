/*
 * Checks the recording SDKs and the reply queue beneath them. Requests stay open until a test
 * answers them, which lets the tests look at the state before, during and after a reply.
 * Attribution changes need a world step as well, because their callback goes through the
 * main-thread queue.
 */
#include <gtest/gtest.h>

#include "engine/core/json.h"
#include "engine/core/scene_object.h"
#include "engine/device/sdk/attribution_sdk.h"
#include "engine/device/sdk/pending_replies.h"
#include "engine/device/sdk/social_sdk.h"
#include "engine/device/sdk/store_login_sdk.h"
#include "testing/test_world.h"

namespace engine {
namespace {

TEST(PendingReplies, AnswersTheOldestRequestAndRefusesWhenNoneWaits) {
  PendingReplies<int> pending;
  std::vector<std::string> seen;
  pending.Add([&](int v) { seen.push_back("a" + std::to_string(v)); });
  // This reply adds a request while it is being answered. That works because the queue removes a
  // reply before calling it, and the new request then takes the third answer.
  pending.Add([&](int v) {
    seen.push_back("b" + std::to_string(v));
    // A reply may start the next request of its kind.
    pending.Add([&](int w) { seen.push_back("c" + std::to_string(w)); });
  });
  EXPECT_TRUE(pending.AnswerOldest(1));
  EXPECT_TRUE(pending.AnswerOldest(2));
  EXPECT_TRUE(pending.AnswerOldest(3));
  EXPECT_FALSE(pending.AnswerOldest(4));
  EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b2", "c3"}));
}

TEST(RecordingSocialSdk, NobodyIsLoggedInUntilALoginAnswerBringsAToken) {
  testing::TestWorld world;
  auto& sdk = world->Service<RecordingSocialSdk>();
  EXPECT_EQ(&SocialSdkOf(world.World()), &sdk);
  EXPECT_FALSE(sdk.IsInitialized());
  // With no login waiting the answer is refused.
  EXPECT_FALSE(sdk.AnswerLogin(SocialLoginResult{}));
  bool answered = false;
  sdk.LogInWithReadPermissions({"public_profile"}, [&](Expected<SocialLoginResult>) {
    answered = true;
    // Checked inside the callback, because the token has to be in place before the reply runs.
    EXPECT_TRUE(sdk.IsLoggedIn());
  });
  EXPECT_FALSE(sdk.IsLoggedIn());
  EXPECT_TRUE(sdk.AnswerLogin(SocialLoginResult{}, SocialAccessToken{"42", "secret"}));
  EXPECT_TRUE(answered);
  EXPECT_EQ(sdk.CurrentAccessToken()->userId, "42");
  sdk.LogOut();
  EXPECT_FALSE(sdk.IsLoggedIn());
}

// The same change is sent twice, once with the callback object alive and once after its
// destruction. The count stays at 1 the second time, since the queued task no longer finds the
// object.
TEST(RecordingAttributionSdk, AChangeReachesTheCallbackInTheNextFrameWhileItsObjectExists) {
  testing::TestWorld world;
  auto& sdk = world->Service<RecordingAttributionSdk>();
  int calls = 0;
  AttributionConfig config;
  config.callbackObjectName = "Receiver";
  config.attributionChanged = [&](const AttributionRecord& record) {
    ++calls;
    EXPECT_EQ(record.network, "Organic");
  };
  sdk.Start(config);
  auto receiver = SceneObject::Create("Receiver");
  AttributionRecord organic;
  organic.network = "Organic";
  sdk.ChangeAttribution(organic);
  // The change is only queued so far; the step below runs the callback.
  EXPECT_EQ(calls, 0);
  world.Step();
  EXPECT_EQ(calls, 1);
  world->DestroyImmediate(*receiver);
  sdk.ChangeAttribution(organic);
  world.Step();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(sdk.Attribution()->network, "Organic");
}

TEST(StoreProfile, JsonHoldsEveryField) {
  const StoreProfile profile{"Ann", "http://a/p.png", "o1", "u1"};
  // Comparing parsed values keeps the test independent of key order and spacing.
  EXPECT_EQ(
      Json::parse(profile.ToJson()),
      Json::parse(R"({"name":"Ann","avatar":"http://a/p.png","openid":"o1","unionid":"u1"})"));
  // The code is paired with the store-login category, which is how a caller tells an SDK error
  // from other failures carrying the same number.
  const Error cancelled = Failure("cancel", {kStoreLoginCancelled, StoreLoginErrorCategory()});
  EXPECT_EQ(cancelled.code.category(), StoreLoginErrorCategory());
  EXPECT_EQ(cancelled.code.value(), 80002);
}

}  // namespace
}  // namespace engine
