/*
 * Checks what reaches the game from the Java side: the privacy consent, other messages, picked
 * images and activity results, plus the iOS receiver for comparison. What is sent through the
 * router or the listener takes effect only when the world steps, so tests look at the state before
 * and after Step. Direct calls to OnAndroidMessage or OnSelectHeadImg act at once and need no
 * step.
 */
#include "shell/platform/android_wapper.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/device/java_bridge.h"
#include "engine/device/message_router.h"
#include "shell/foundation/persistent_key_store.h"
#include "shell/platform/activity_listener.h"
#include "shell/platform/device_util.h"
#include "shell/platform/ios_wapper.h"
#include "shell/platform/platform_test_support.h"
#include "shell/platform/privacy_consent.h"
#include "testing/lua_event_log.h"
#include "testing/test_world.h"

namespace Game::Plat {
namespace {

using Android::AndroidWapper;

class JavaSideTest : public ::testing::Test {
 protected:
  JavaSideTest() {
    // Making the device calls Java and installs the activity listener, so the script has to be in
    // place first.
    ScriptDelegate(Bridge());
    DeviceUtil::Device();
  }

  engine::JavaBridge& Bridge() { return world->Service<engine::JavaBridge>(); }
  // As the Java side sends it: from its own thread, to the global object.
  void SendFromJava(const std::string& message) {
    // Joining the thread proves only that the message was sent; its handling still waits for Step
    // on the test's own thread.
    std::thread java([&] {
      world->Service<engine::MessageRouter>().Send("UGlobalGameObject", "OnAndroidMessage",
                                                   message);
    });
    java.join();
  }
  // The events Lua received, joined by ";".
  std::string Events() const {
    std::string joined;
    for (const std::string& event : luaEvents.Events()) {
      joined += (joined.empty() ? "" : ";") + event;
    }
    return joined;
  }

  testing::TestWorld world;
  // Declared after the world because it is built from it; it is also destroyed first.
  testing::LuaEventLog luaEvents{world};
};

TEST_F(JavaSideTest, PrivacyStoresTheConsentAndResumesTheWaitingLauncherOnce) {
  auto& consent = world->Service<PrivacyConsent>();
  std::vector<std::string> storedAtResume;
  // Reads the store at the moment of resuming, which proves that the consent was saved before the
  // launcher went on.
  consent.resumeLauncher = [&] {
    storedAtResume.push_back(PersistentKeyStore::ReadPersistentValue("app_agreen"));
  };
  consent.launcherWaiting = true;
  SendFromJava("privacy");
  EXPECT_TRUE(storedAtResume.empty());
  world.Step();
  EXPECT_EQ(storedAtResume, std::vector<std::string>{"1"});
  EXPECT_FALSE(consent.launcherWaiting);
  // A repeated consent is stored again but starts nothing.
  SendFromJava("privacy");
  world.Step();
  EXPECT_EQ(storedAtResume.size(), 1u);
  EXPECT_EQ(Events(), "");
}

// The callback is set but launcherWaiting stays unset, so both conditions are needed for a resume.
TEST_F(JavaSideTest, APrivacyConsentWithNoLauncherWaitingIsStoredOnly) {
  int resumed = 0;
  world->Service<PrivacyConsent>().resumeLauncher = [&] { ++resumed; };
  AndroidWapper::Instance().OnAndroidMessage("privacy");
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "1");
  EXPECT_EQ(resumed, 0);
}

// The match is exact: a capital letter or a space on either side makes it an ordinary message, and
// an empty one is forwarded as well. The consent key therefore still reads "0" at the end.
TEST_F(JavaSideTest, EveryOtherMessageGoesToLuaAsItIs) {
  for (const char* message : {"Privacy", " privacy", "privacy ", "login|ok", ""}) {
    SendFromJava(message);
  }
  world.Step();
  EXPECT_EQ(Events(),
            "FS_ON_ANDROID_MSG string:Privacy;FS_ON_ANDROID_MSG string: privacy;"
            "FS_ON_ANDROID_MSG string:privacy ;FS_ON_ANDROID_MSG string:login|ok;"
            "FS_ON_ANDROID_MSG string:");
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("app_agreen"), "0");
}

// The four bytes 89 50 4E 47 become "iVBORw==": three bytes fill the first four characters, and
// the last byte needs two padding signs.
TEST_F(JavaSideTest, APickedImageReachesLuaInBase64OnlyOnTheMainThread) {
  auto image = std::make_shared<engine::JavaObject>(Bridge(), "com.kvo.tarnwick.ImageData");
  Bridge().ScriptResult("com.kvo.tarnwick.ImageData", "getBytes",
                        std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'});
  std::shared_ptr<engine::JavaProxy> listener = Bridge().ActivityListener();
  ASSERT_NE(listener, nullptr);
  std::thread java([&] { listener->Invoke("onSelectHeadImg", {image}); });
  java.join();
  EXPECT_EQ(Events(), "");
  world.Step();
  EXPECT_EQ(Events(), "FS_CMD_USER_AVATAR_UPLOAD string:iVBORw==");
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "onSelectHeadImg size->4"));
  EXPECT_EQ(Short(Bridge().Calls().back()), "com.kvo.tarnwick.ImageData.getBytes()[B");
}

// Neither an image without bytes nor a null image produces an event, while a method the listener
// doesn't know raises an exception.
TEST_F(JavaSideTest, TheListenerIgnoresAMissingImageAndOnlyLogsActivityResults) {
  auto empty = std::make_shared<engine::JavaObject>(Bridge(), "com.kvo.tarnwick.ImageData");
  Bridge().ScriptResult("com.kvo.tarnwick.ImageData", "getBytes", nullptr);
  std::shared_ptr<engine::JavaProxy> listener = Bridge().ActivityListener();
  listener->Invoke("onSelectHeadImg", {empty});
  listener->Invoke("onSelectHeadImg", {nullptr});
  listener->Invoke("onActivityResult", {1, -1, nullptr});
  EXPECT_THROW(listener->Invoke("onDestroy", {}), engine::JavaException);
  world.Step();
  EXPECT_EQ(Events(), "");
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "onActivityResult"));
}

// An empty buffer counts as an image of size 0 and still sends an event with empty text; nullopt
// sends none, so exactly one event is expected.
TEST_F(JavaSideTest, AnEmptyImageIsStillUploadedAndAMissingBufferIsNot) {
  DeviceUtil::OnSelectHeadImg(std::vector<std::uint8_t>{});
  DeviceUtil::OnSelectHeadImg(std::nullopt);
  EXPECT_EQ(Events(), "FS_CMD_USER_AVATAR_UPLOAD string:");
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "onSelectHeadImg size->0"));
}

// The text "privacy" has no special meaning on iOS and goes to Lua like the rest.
TEST_F(JavaSideTest, TheIOSReceiverSendsEveryMessageToLua) {
  IOS::IOSWapper::Instance().InitWapper();
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "IOSWapper InitWapper"));
  world->Service<engine::MessageRouter>().Send("UGlobalGameObject", "OnIOSMessage", "privacy");
  world.Step();
  EXPECT_EQ(Events(), "FS_ON_IOS_MSG string:privacy");
}

}  // namespace
}  // namespace Game::Plat
