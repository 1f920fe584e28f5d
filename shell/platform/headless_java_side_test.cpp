/*
 * Runs the device facade against the scripted Java side that replaces the real one. The tests
 * check that the listed calls complete on several channels, that answers follow the World's device
 * values, and that the privacy dialog's acceptance travels as a message to the waiting launcher.
 * In each World the script is installed before the first device call, because creating the device
 * already reaches the bridge.
 */
#include "shell/platform/headless_java_side.h"

#include <gtest/gtest.h>

#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "shell/foundation/persistent_key_store.h"
#include "shell/platform/device_base.h"
#include "shell/platform/device_util.h"
#include "shell/platform/platform_test_support.h"
#include "shell/platform/privacy_consent.h"
#include "testing/test_world.h"

namespace Game::Plat::Android {
namespace {

using U = DeviceUtil;

TEST(HeadlessJavaSide, AnswersEveryCallOfTheDeviceOnEveryChannel) {
  const std::pair<const char*, const char*> channels[] = {
      {"Default", "Default"}, {"Huawei", "Default"}, {"TouTiao", "Default"},
      {"Tap", "DouYin"},      {"Myket", "Default"},
  };
  for (const auto& [channel, sub] : channels) {
    testing::TestWorld world;
    // The version text is packed before the first facade call, so the device is created with its
    // channel already in place.
    PackChannel(world.World(), channel, sub);
    ScriptHeadlessJavaSide(world.World());
    // An exception from any of these calls fails the test and names the channel. The Bilibili
    // helper has no counterpart in the facade, so its methods are called through the bridge class
    // directly.
    EXPECT_NO_THROW({
      U::Init();
      U::GetDeviceUDID();
      U::GetDeviceIDFA();
      U::Device().GetSoftKeyboardHeight();
      U::TakePhotoUpload();
      U::PickPhotoUpload();
      U::GoogleLogin(1);
      U::SwitchGoogleAccount(1);
      U::Device().CheckGooglePlayServicesAvailable(false);
      U::WechatLogin();
      U::WechatShare("a", "b", "c", "d");
      U::IsEmulator();
      U::SetEvent("e", std::nullopt, std::nullopt);
      U::TouTiao_SetEvent("e", "{}");
      U::GetPushToken();
      U::sendMail("a", "b", "c");
      U::GetNotificationEnable(false);
      U::ShowPrivacy({"p1", "p2"});
      U::DouYinLogin();
      U::InitSDK();
      U::Quit();
      U::RequestReview();
      engine::JavaClass helper("com.utils.sdk.SDKHelp");
      helper.CallStatic("Login");
      helper.CallStatic("Logout");
      helper.CallStatic("NotifyZone", "role-1", "Knight");
      helper.CallStatic("CreateRole", "role-1", "Knight");
    }) << channel;
  }
}

TEST(HeadlessJavaSide, AnswersFromTheDeviceValues) {
  testing::TestWorld world;
  ScriptHeadlessJavaSide(world.World());
  auto& device = world->Service<engine::DeviceValues>();
  device.deviceUniqueIdentifier = "headless-1";
  device.nativeDisplayHeight = 2400;
  device.screenHeight = 2400;
  device.softKeyboardArea = engine::Rect(0.0f, 0.0f, 1080.0f, 800.0f);
  EXPECT_EQ(U::GetDeviceUDID(), "headless-1");
  // Two routes must agree. The scripted Java side reports 2400 - 800 = 1600 visible, which the
  // Android device turns back into 2400 - 1600 = 800; the default device scales the area itself,
  // 800 * 2400 / 2400.
  EXPECT_EQ(U::Device().GetSoftKeyboardHeight(), DeviceBase().GetSoftKeyboardHeight());
  EXPECT_EQ(U::Device().GetSoftKeyboardHeight(), 800);
  EXPECT_TRUE(U::GetNotificationEnable(true));
  EXPECT_EQ(U::GetPushToken(), "");
}

// The device's keyboard height counts the display's system bars too, which the soft-keyboard
// layout takes off again: a hidden keyboard lifts nothing on a screen smaller than the display.
TEST(HeadlessJavaSide, TheKeyboardHeightIncludesWhatTheSystemBarsHide) {
  struct Case {
    int native, screen;
    float keyboard;
    int expected;
  };
  // The visible height is the screen less the keyboard, and the device subtracts it from the whole
  // display: 2400 - (2000 - 0) = 400 and 2400 - (2000 - 800) = 1200. The 400 in both is the hidden
  // part.
  for (const Case& c : {Case{2400, 2400, 800.0f, 800}, Case{2400, 2000, 0.0f, 400},
                        Case{2400, 2000, 800.0f, 1200}}) {
    testing::TestWorld world;
    ScriptHeadlessJavaSide(world.World());
    auto& device = world->Service<engine::DeviceValues>();
    device.nativeDisplayHeight = c.native;
    device.screenHeight = c.screen;
    device.softKeyboardArea = engine::Rect(0.0f, 0.0f, 1080.0f, c.keyboard);
    EXPECT_EQ(U::Device().GetSoftKeyboardHeight(), c.expected)
        << c.native << " " << c.screen << " " << c.keyboard;
  }
}

TEST(HeadlessJavaSide, ThePrivacyDialogIsAcceptedAtTheNextFrame) {
  testing::TestWorld world;
  PackChannel(world.World(), "Tap");
  ScriptHeadlessJavaSide(world.World());
  auto& consent = world->Service<PrivacyConsent>();
  int resumed = 0;
  consent.resumeLauncher = [&] { ++resumed; };
  // Both fields are set before the message can arrive; without a waiting launcher the consent
  // would be stored and nothing resumed.
  consent.launcherWaiting = true;
  U::ShowPrivacy({"policy 1", "policy 2"});
  // ShowPrivacy has only queued the message so far; the next step delivers it.
  EXPECT_EQ(resumed, 0);
  world.Step();
  EXPECT_EQ(resumed, 1);
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "1");
}

}  // namespace
}  // namespace Game::Plat::Android
