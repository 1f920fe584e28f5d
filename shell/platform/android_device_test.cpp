/*
 * Checks which Java calls the Android device makes for its operations on each channel, and what
 * callers get back. A table test runs every pairing of operation and channel in a fresh world and
 * compares the calls the bridge recorded, as text, with the expected ones. Smaller tests then
 * cover return values, logging, the listener's installation, missing Java methods and the review
 * on Myket. The operations are called without naming a world, so a test world has to be alive
 * first, and the Java side has to be scripted before a call that expects an answer.
 */
#include "shell/platform/android_device.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "engine/core/build_settings.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "shell/platform/device_util.h"
#include "shell/platform/platform_test_support.h"
#include "testing/test_world.h"

namespace Game::Plat {
namespace {

using U = DeviceUtil;
using Strings = std::vector<std::string>;

// The name is the key used in the expectations and in failure messages; the other two fields are
// what gets packed into the build. They differ for DouYin, which is packed as channel "Tap" with
// sub-channel "DouYin".
struct Channel {
  const char* name;
  const char* channel;
  const char* sub;
};
// Tests below pick channels by index (0 Default, 1 Huawei, 3 Tap, 4 DouYin, 5 Myket), so a new
// entry belongs at the end.
constexpr Channel kChannels[] = {
    {"Default", "Default", "Default"}, {"Huawei", "Huawei", "Default"},
    {"TouTiao", "TouTiao", "Default"}, {"Tap", "Tap", "Default"},
    {"DouYin", "Tap", "DouYin"},       {"Myket", "Myket", "Default"},
};

// A fresh World on the channel with the Android device made and its calls so far cleared.
struct DeviceWorld {
  // The order matters. The channel is packed before the device is first asked for, and Java is
  // scripted before that too, because making the device already calls Java. Clearing comes last,
  // so those set-up calls don't show up in what a test compares.
  explicit DeviceWorld(const Channel& channel) {
    PackChannel(world.World(), channel.channel, channel.sub);
    ScriptDelegate(Bridge());
    U::Device();
    Bridge().ClearCalls();
  }
  engine::JavaBridge& Bridge() { return world->Service<engine::JavaBridge>(); }
  testing::TestWorld world;
};

TEST(AndroidDevice, EachOperationCallsItsJavaMethodOnTheChannelsThatHaveIt) {
  const std::string udid = "static getSysUdid()Ljava/lang/String;";
  const std::string threeTexts =
      "static ShowPrivacy(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)"
      "Ljava/lang/String; \"one\", \"two\", \"three\"";
  const std::string events =
      "static SetEvent(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)V ";
  // The label appears only in failure messages; the lookup of the expected text goes by channel
  // name.
  struct Row {
    const char* operation;
    std::function<void()> call;
    // By channel name; a channel left out expects no call.
    std::map<std::string, std::string> expected;
  };
  // Builds the expectation of an operation that makes the same Java call on every channel in the
  // table.
  auto all = [](const std::string& call) {
    std::map<std::string, std::string> everywhere;
    for (const Channel& channel : kChannels) everywhere[channel.name] = call;
    return everywhere;
  };
  // Expected texts give "static" for a static method, the method name, its JNI signature and then
  // the arguments: "(I)V 3" takes an int, returns nothing and was passed 3. In the row "SetEvent
  // without keys" the value list {"v"} is given but Java receives two empty lists, so values
  // without keys are dropped.
  const Row rows[] = {
      {"Init", [] { U::Device().Init(); }, all("init()V")},
      {"GetDeviceUDID", [] { U::GetDeviceUDID(); }, all(udid)},
      {"GetDeviceIDFA",
       [] { U::GetDeviceIDFA(); },
       {{"Default", udid},
        {"Huawei", udid},
        {"TouTiao", "static getOAID()Ljava/lang/String;"},
        {"Tap", udid},
        {"DouYin", udid},
        {"Myket", udid}}},
      {"GetSoftKeyboardHeight", [] { U::Device().GetSoftKeyboardHeight(); },
       all("static getSoftKeyboardHeight()I")},
      {"TakePhotoUpload", [] { U::TakePhotoUpload(); }, all("static takePhotoUpload()V")},
      {"PickPhotoUpload", [] { U::PickPhotoUpload(); }, all("static pickPhotoUpload()V")},
      {"GoogleLogin", [] { U::GoogleLogin(3); }, all("static GoogleLogin(I)V 3")},
      {"SwitchGoogleAccount", [] { U::SwitchGoogleAccount(4); }, all("static SwitchAccount(I)V 4")},
      {"CheckGooglePlayServicesAvailable",
       [] { U::Device().CheckGooglePlayServicesAvailable(true); },
       all("static CheckGooglePlayServicesAvailable(Z)Z true")},
      {"RequestReview",
       [] { U::RequestReview(); },
       {{"Default", "static GoogleRequestReview()V"},
        {"Huawei", "static GoogleRequestReview()V"},
        {"TouTiao", "static GoogleRequestReview()V"},
        {"Tap", "static GoogleRequestReview()V"},
        {"DouYin", "static GoogleRequestReview()V"}}},
      {"WechatLogin", [] { U::WechatLogin(); }, all("static WechatLogin()V")},
      {"WechatShare", [] { U::WechatShare("web", "https://x", "T", "D"); },
       all("static WechatShare(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;"
           "Ljava/lang/String;)V \"web\", \"https://x\", \"T\", \"D\"")},
      {"IsEmulator", [] { U::IsEmulator(); }, all("static IsEmulator()Z")},
      {"SetEvent without keys",
       [] { U::SetEvent("finish", std::nullopt, Strings{"v"}); },
       {{"Default", events + "\"finish\", {}, {}"}, {"Huawei", events + "\"finish\", {}, {}"}}},
      {"SetEvent with lists",
       [] {
         U::SetEvent("buy", Strings{"k1", "k2"}, Strings{"v1", "v2"});
       },
       {{"Default", events + "\"buy\", {\"k1\", \"k2\"}, {\"v1\", \"v2\"}"},
        {"Huawei", events + "\"buy\", {\"k1\", \"k2\"}, {\"v1\", \"v2\"}"}}},
      {"TouTiao_SetEvent",
       [] { U::TouTiao_SetEvent("pay", "{}"); },
       {{"DouYin",
         "static TouTiao_SetEvent(Ljava/lang/String;Ljava/lang/String;)V \"pay\", "
         "\"{}\""}}},
      {"GetPushToken",
       [] { U::GetPushToken(); },
       {{"Default", "static GetPushToken()Ljava/lang/String;"},
        {"Tap", "static GetPushToken()Ljava/lang/String;"},
        {"DouYin", "static GetPushToken()Ljava/lang/String;"}}},
      {"sendMail", [] { U::sendMail("a@b", "S", "C"); },
       all("static sendMail(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)Z \"a@b\", "
           "\"S\", \"C\"")},
      {"Quit", [] { U::Quit(); }, all("static java.lang.System.exit(I)V 0")},
      {"GetNotificationEnable",
       [] { U::GetNotificationEnable(true); },
       {{"Default", "static CheckNotification(Z)Z true"}}},
      {"ShowPrivacy",
       [] {
         U::ShowPrivacy({"one", "two", "three"});
       },
       {{"Tap", threeTexts}, {"DouYin", threeTexts}}},
      {"DouYinLogin", [] { U::DouYinLogin(); }, all("static DouYinLogin()V")},
      {"InitSDK", [] { U::InitSDK(); }, {{"DouYin", "static InitSDK()V"}}},
      // The defaults the Android device keeps reach no Java method.
      {"CopyToClipboard", [] { U::CopyToClipboard("x"); }, {}},
      {"PasteFromClipboard", [] { U::PasteFromClipboard(); }, {}},
      {"GetDeviceMemorySize", [] { U::GetDeviceMemorySize(); }, {}},
      {"RegisterLowMemHandler", [] { U::RegisterLowMemHandler([] {}); }, {}},
      {"SignInWithApple", [] { U::SignInWithApple(); }, {}},
      {"WechatExist", [] { U::WechatExist(); }, {}},
      {"Shushu_SetEvent", [] { U::Shushu_SetEvent("e", Strings{"k"}); }, {}},
  };
  for (const Channel& channel : kChannels) {
    for (const Row& row : rows) {
      // A new world for each pair keeps recorded calls, exit codes and registered handlers from
      // reaching the next row, and makes the device anew for the channel under test.
      DeviceWorld device(channel);
      row.call();
      auto expected = row.expected.find(channel.name);
      // A channel without an entry must record nothing at all. RequestReview has none for Myket,
      // so even one Java call there fails the row.
      EXPECT_EQ(ShortCalls(device.Bridge()), expected == row.expected.end() ? "" : expected->second)
          << row.operation << " on " << channel.name;
    }
  }
}

// On Default the scripted answers come through: "java" for strings, and false for the notification
// check, although the DeviceBase default is true. Huawei has no Java call for the push token or
// the notification check, so the DeviceBase results "" and true appear instead.
TEST(AndroidDevice, ResultsComeFromJavaOnlyWhereItIsCalled) {
  {
    // The inner block ends this world before the Huawei one is made, so the later calls can't
    // reach the first device.
    DeviceWorld onDefault(kChannels[0]);
    EXPECT_EQ(U::GetPushToken(), "java");
    EXPECT_FALSE(U::GetNotificationEnable(false));
    EXPECT_EQ(U::GetDeviceIDFA(), "java");
    EXPECT_FALSE(U::sendMail("a", "b", "c"));
    onDefault.world->Service<engine::DeviceValues>().nativeDisplayHeight = 2400;
    // The Android height is a difference, 2400 - 1600 = 800 native pixels, whereas DeviceBase
    // scales the soft keyboard area.
    EXPECT_EQ(U::Device().GetSoftKeyboardHeight(), 2400 - 1600);
    U::Quit();
    // The exit call ends up as a code in the device values, so the test process keeps running.
    EXPECT_EQ(onDefault.world->Service<engine::DeviceValues>().exitCode, 0);
  }
  DeviceWorld onHuawei(kChannels[1]);
  EXPECT_EQ(U::GetPushToken(), "");
  EXPECT_TRUE(U::GetNotificationEnable(false));
}

// DouYin and Tap are packed with the same channel and differ only in the sub-channel, so this also
// shows that the sub-channel decides whether the event is handled.
TEST(AndroidDevice, TheDouYinEventIsLoggedBeforeItGoesToJava) {
  {
    DeviceWorld onDouYin(kChannels[4]);
    U::TouTiao_SetEvent("pay", R"({"sum":3})");
    EXPECT_TRUE(onDouYin.world.Logged(engine::LogType::Log,
                                      R"(TouTiao_SetEvent :pay paramJsonString:{"sum":3})"));
  }
  DeviceWorld onTap(kChannels[3]);
  // Making the device logs a line of its own; without this the check for an empty log would fail.
  onTap.world.ClearLogs();
  U::TouTiao_SetEvent("pay", "{}");
  EXPECT_TRUE(onTap.world.Messages(engine::LogType::Log).empty());
}

// Uses a bare TestWorld, since DeviceWorld would clear the very calls checked here.
TEST(AndroidDevice, MakingTheDeviceInstallsTheListenerAndInitCallsJavaLater) {
  testing::TestWorld world;
  auto& bridge = world->Service<engine::JavaBridge>();
  ScriptDelegate(bridge);
  U::Device();
  EXPECT_EQ(ShortCalls(bridge),
            "<init>()V | org.tarnwick.engine.PlayerActivity.setListener"
            "(Lcom/kvo/tarnwick/ActivityListener;)V proxy com.kvo.tarnwick.ActivityListener");
  ASSERT_NE(bridge.ActivityListener(), nullptr);
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "AndroidWapper InitWapper"));
  // Asking for the device again must not build a second one. The total stays at three calls: the
  // constructor, setListener and init.
  U::Device();
  U::Init();
  EXPECT_EQ(Short(bridge.Calls().back()), "init()V");
  EXPECT_EQ(bridge.Calls().size(), 3u);
}

// With no ScriptDelegate the Java methods don't exist. The exception has to pass through instead
// of being replaced by a default value.
TEST(AndroidDevice, AMissingJavaMethodReachesTheCaller) {
  testing::TestWorld world;
  EXPECT_THROW(U::GetDeviceUDID(), engine::JavaException);
  EXPECT_THROW(U::Init(), engine::JavaException);
}

TEST(AndroidDevice, ReviewOnMyketOpensTheStoreCommentLinkOfThisApplication) {
  DeviceWorld onMyket(kChannels[5]);
  auto& device = onMyket.world->Service<engine::DeviceValues>();
  auto& settings = onMyket.world->Service<engine::BuildSettings>();
  settings.Set("appIdentifier", "com.tarnwick.sample");
  U::RequestReview();
  EXPECT_TRUE(device.openedUrls.empty());
  EXPECT_TRUE(
      onMyket.world.Logged(engine::LogType::Warning,
                           "RequestReview: the build settings hold no myketCommentLinkPrefix"));
  // The prefix is read at the time of the request, so setting it now is enough for the second
  // attempt. The application identifier is appended to it unchanged.
  settings.Set("myketCommentLinkPrefix", "myket://comment?id=");
  U::RequestReview();
  EXPECT_EQ(device.openedUrls, Strings{"myket://comment?id=com.tarnwick.sample"});
  EXPECT_EQ(ShortCalls(onMyket.Bridge()), "");
}

}  // namespace
}  // namespace Game::Plat
