/*
 * Checks the exact Java calls that the channel wrapper makes and that Java errors pass through it.
 */
#include "shell/platform/sdk/android_sdk_util.h"

#include <gtest/gtest.h>

#include "engine/device/java_bridge.h"
#include "testing/test_world.h"

namespace Game::SDK {
namespace {

const char* kSdkHelp = "com.utils.sdk.SDKHelp";

TEST(AndroidSdkUtil, EachOperationIsOneStaticCallOfTheJavaHelper) {
  testing::TestWorld world;
  auto& bridge = world->Service<engine::JavaBridge>();
  // The bridge needs a scripted result for each method; the second test shows that a call without
  // one throws.
  for (const char* method : {"Login", "Logout", "NotifyZone", "CreateRole"})
    bridge.ScriptResult(kSdkHelp, method, nullptr);
  AndroidSdkUtil::Bilibili_Login();
  AndroidSdkUtil::Bilibili_NotifyZone("r1", "Ann");
  AndroidSdkUtil::Bilibili_CreateRole("r2", "Bo");
  AndroidSdkUtil::Bilibili_Logout();
  // The JNI signature of a method that takes two strings and returns void; "()V" is the one
  // without arguments.
  const std::string pair = "(Ljava/lang/String;Ljava/lang/String;)V";
  EXPECT_EQ(bridge.Calls(),
            (std::vector<engine::JavaCall>{
                {kSdkHelp, true, "Login", "()V", {}},
                {kSdkHelp, true, "NotifyZone", pair, {std::string("r1"), std::string("Ann")}},
                {kSdkHelp, true, "CreateRole", pair, {std::string("r2"), std::string("Bo")}},
                {kSdkHelp, true, "Logout", "()V", {}},
            }));
}

TEST(AndroidSdkUtil, AFailureOfTheJavaSideReachesTheCaller) {
  testing::TestWorld world;
  // No result is scripted here, so the bridge throws and the wrapper lets the exception through.
  EXPECT_THROW(AndroidSdkUtil::Bilibili_Login(), engine::JavaException);
}

}  // namespace
}  // namespace Game::SDK
