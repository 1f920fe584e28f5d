/*
 * Runs the scheduler in a headless test world and observes it through the resource manager's wait
 * queue, the launcher texts, the UI root's offset and a recording social SDK. Each test creates
 * the scheduler by its first call to Instance, so what happens before that call shows the state
 * without it. Time passes only when a test steps the world, which lets queue lengths and offsets
 * be checked frame by frame. The plain fixture packs two small text files as content, while the
 * SDK fixture needs only the scripted Java side.
 */
#include "shell/launcher/game_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "engine/device/sdk/social_sdk.h"
#include "engine/ui/rect_transform.h"
#include "shell/content/res_manager.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/localization_manager.h"
#include "shell/platform/android_device.h"
#include "shell/platform/headless_java_side.h"
#include "testing/files.h"
#include "testing/lua_test_state.h"
#include "testing/packed_application.h"
#include "testing/sdk_test.h"
#include "testing/test_world.h"

namespace Game {
namespace {

using Common::Utils::ResManager;
using UIKit::LocalizationManager;

class GameSchedulerTest : public testing::LuaTest {
 protected:
  // Both texts are written before the source tree is packed, so the packed application holds them.
  // The Java side is scripted so that the device layer can start; without it creating the
  // scheduler logs an exception, as the start test below shows.
  GameSchedulerTest() {
    const auto texts = world.Root() / "source" / "Assets/Res/Text";
    testing::WriteText(texts / "English.txt", R"({"keys": ["LC_WORD_TEXT_LOADING"],
                                                  "values": ["Loading"]})");
    testing::WriteText(texts / "Iran.txt", R"({"keys": ["LC_WORD_TEXT_LOADING"],
                                               "values": ["بارگذاری"]})");
    testing::PackSourceAsApplication(world);
    Plat::Android::ScriptHeadlessJavaSide(world.World());
  }

  // Queues loads of distinct paths, "Assets/Queued/0" up to count - 1, without a callback. The
  // loads only have to fill the queue, so nothing is written at these paths.
  static void Queue(int count) {
    for (int i = 0; i < count; ++i) {
      ResManager::Instance().LuaAPI_ALoadSync("Assets/Queued/" + std::to_string(i), "test",
                                              nullptr);
    }
  }
  // Counts loads that have not started; one that has started leaves the pool even if it has not
  // finished.
  static size_t Queued() { return ResManager::Instance().WaitPool.size(); }

  testing::TestWorld world;
};

// Three frames without a scheduler leave all 250 loads waiting. Once it exists each frame starts
// at most 100: 250 - 100 = 150, then 50, and the third frame takes the remaining 50.
TEST_F(GameSchedulerTest, QueuedLoadsWaitForTheSchedulerThenStartAHundredPerFrame) {
  Queue(250);
  world.Step(3);
  EXPECT_EQ(Queued(), 250u);

  GameScheduler& scheduler = GameScheduler::Instance();
  EXPECT_TRUE(scheduler.Initialize);
  std::vector<size_t> left;
  for (int frame = 0; frame < 3; ++frame) {
    world.Step();
    left.push_back(Queued());
  }
  EXPECT_EQ(left, (std::vector<size_t>{150, 50, 0}));
}

// No frame is stepped between queueing and quitting, so the empty queue comes from the quit and
// not from the pump. The same address afterwards shows that no second scheduler was made.
TEST_F(GameSchedulerTest, QuitDropsTheQueueAndKeepsTheInstance) {
  GameScheduler* scheduler = &GameScheduler::Instance();
  Queue(150);
  world->Quit();
  EXPECT_EQ(Queued(), 0u);
  EXPECT_EQ(&GameScheduler::Instance(), scheduler);
}

TEST_F(GameSchedulerTest, DestroyingItDropsTheQueue) {
  GameScheduler& scheduler = GameScheduler::Instance();
  Queue(150);
  // 150 loads are more than one frame can start, so even a single pump during destruction could
  // not empty the queue.
  world->DestroyImmediate(scheduler);
  EXPECT_EQ(Queued(), 0u);
}

// Initialize turns true only when a load has ended, so waiting for it makes the texts ready to
// compare. The language check matters too: a failed load would also set the flag, but with
// "English" as the language.
TEST_F(GameSchedulerTest, ResetDropsTheQueueAndLoadsTheTextsOfTheDeviceLanguageOnce) {
  world->Service<engine::DeviceValues>().systemLanguage = "Iran";
  GameScheduler& scheduler = GameScheduler::Instance();
  Queue(150);
  scheduler.Reset();
  EXPECT_EQ(Queued(), 0u);
  ASSERT_TRUE(world.StepUntil([] { return LocalizationManager::Initialize(); }));
  EXPECT_EQ(LocalizationManager::curLanguage(), "Iran");
  EXPECT_EQ(LocalizationManager::Instance().GetValue("LC_WORD_TEXT_LOADING"), "بارگذاری");

  // Loaded already: a second reset loads nothing.
  LocalizationManager::Instance().dic["LC_WORD_TEXT_LOADING"] = "kept";
  // A load would replace the whole dictionary and with it the "kept" entry, so its survival over
  // three frames shows that none ran.
  scheduler.Reset();
  world.Step(3);
  EXPECT_EQ(LocalizationManager::Instance().GetValue("LC_WORD_TEXT_LOADING"), "kept");
}

// Reading Instance from Lua is what creates the scheduler here. The script runs without a frame in
// between, so the 20 loads are dropped by Reset rather than started.
TEST_F(GameSchedulerTest, LuaCreatesAndResetsTheScheduler) {
  Bind(&UIKit::AddLauncherLuaBindings);
  Queue(20);
  ASSERT_EQ(Run(R"(
    local scheduler = Shell.Game.GameScheduler.Instance
    initialized = scheduler.Initialize
    scheduler:Reset()
  )"),
            "");
  EXPECT_TRUE(Eval<bool>("initialized"));
  EXPECT_EQ(Queued(), 0u);
}

// "UICanvas" 1920 units high with the UI root "NotchFit" below it, from the bottom up to its
// upper anchor.
engine::Ref<engine::RectTransform> MakeUI(float upperAnchor) {
  engine::Ref<engine::SceneObject> canvas = engine::SceneObject::Create("UICanvas");
  canvas->AddComponent<engine::RectTransform>()->SetSizeDelta({1080.0f, 1920.0f});
  engine::Ref<engine::SceneObject> notch = engine::SceneObject::Create("NotchFit");
  auto root = notch->AddComponent<engine::RectTransform>();
  // Parenting without keeping the world position, then zero size, makes the root's lower offset
  // start at 0, the value each case is measured from.
  root->SetParent(&canvas->GetTransform(), false);
  root->SetAnchorMin({0.0f, 0.0f});
  root->SetAnchorMax({1.0f, upperAnchor});
  root->SetSizeDelta({0.0f, 0.0f});
  return root;
}

// The expected lift is the covered share of the screen height times the canvas height of 1920.
// With 1600 of 2400 visible it is 800 / 2400 * 1920 = 640; with 1200 of 2000 it is 800 / 2000 *
// 1920 = 768. The divisor is the screen height and not the native 2400, and the root's upper
// anchor does not change the result.
TEST(GameSchedulerKeyboard, EveryFrameTheUIRootIsLiftedAboveTheSoftKeyboard) {
  struct Case {
    const char* what;
    int visible;  // the display's height above the keyboard, as the Java side reports it
    int native, screen;
    float upperAnchor, lift;
  };
  const Case cases[] = {
      {"hidden", 2400, 2400, 2400, 1.0f, 0.0f},
      {"shown", 1600, 2400, 2400, 1.0f, 640.0f},
      {"hidden on a screen scaled below the display", 2000, 2400, 2000, 1.0f, 0.0f},
      {"shown on a screen scaled below the display", 1200, 2400, 2000, 1.0f, 768.0f},
      {"shown below a root over half the screen", 1600, 2400, 2400, 0.5f, 640.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new world for each case keeps the scheduler and the canvas of the previous case out of
    // this one.
    testing::TestWorld world;
    Plat::Android::ScriptHeadlessJavaSide(world.World());
    auto& device = world->Service<engine::DeviceValues>();
    device.nativeDisplayHeight = c.native;
    device.screenHeight = c.screen;
    auto& bridge = world->Service<engine::JavaBridge>();
    // A shown keyboard is reported from the start, so an offset still at 0 after two frames shows
    // that the scheduler does the lifting.
    bridge.ScriptResult(Plat::Android::AndroidDevice::kDelegateClass, "getSoftKeyboardHeight",
                        1600);
    engine::Ref<engine::RectTransform> root = MakeUI(c.upperAnchor);
    world.Step(2);
    EXPECT_EQ(root->OffsetMin().y, 0.0f) << "lifted before the scheduler exists";

    GameScheduler::Instance();
    bridge.ScriptResult(Plat::Android::AndroidDevice::kDelegateClass, "getSoftKeyboardHeight",
                        c.visible);
    world.Step();
    EXPECT_FLOAT_EQ(root->OffsetMin().y, c.lift);
    // The keyboard goes away: the next frame lowers the root again.
    bridge.ScriptResult(Plat::Android::AndroidDevice::kDelegateClass, "getSoftKeyboardHeight",
                        c.screen);
    world.Step();
    EXPECT_FLOAT_EQ(root->OffsetMin().y, 0.0f);
  }
}

class GameSchedulerSdkTest : public testing::SdkTest {
 protected:
  GameSchedulerSdkTest() { Plat::Android::ScriptHeadlessJavaSide(world.World()); }

  // The recorder belongs to the fixture's world and counts the starts and activations that reach
  // the social SDK.
  engine::RecordingSocialSdk& social = world->Service<engine::RecordingSocialSdk>();
};

TEST(GameSchedulerStart, ADeviceThatCannotStartIsLoggedAndStopsNeitherTheSdksNorThePump) {
  testing::TestWorld world;  // no Java side answers: the Android device cannot be made
  for (int i = 0; i < 5; ++i) {
    ResManager::Instance().LuaAPI_ALoadSync("Assets/Queued/" + std::to_string(i), "test", nullptr);
  }
  GameScheduler& scheduler = GameScheduler::Instance();
  EXPECT_EQ(world.Messages(engine::LogType::Exception).size(), 1u);
  EXPECT_TRUE(scheduler.Initialize);
  EXPECT_EQ(world->Service<engine::RecordingSocialSdk>().inits, 1);
  // Five loads are below the limit of 100 per frame, so one step is enough to empty the queue.
  world.Step();
  EXPECT_TRUE(ResManager::Instance().WaitPool.empty());
}

// The pause and resume before creation must leave the SDK untouched. Activations are compared with
// the count taken after the start completes, so those made during the start do not matter.
TEST_F(GameSchedulerSdkTest, ItStartsTheChannelsSdksAndPausesReachThemOnlyOnceItExists) {
  SetVersion("Default");
  world->SetPaused(true);
  world->SetPaused(false);
  world.Step();
  EXPECT_EQ(social.inits, 0);

  GameScheduler::Instance();
  EXPECT_EQ(social.inits, 1);
  ASSERT_TRUE(social.CompleteInit(true));
  const int activations = social.activations;
  // The social SDK is activated again on every resume.
  world->SetPaused(true);
  EXPECT_EQ(social.activations, activations);
  world->SetPaused(false);
  EXPECT_EQ(social.activations, activations + 1);
}

}  // namespace
}  // namespace Game
