#include "shell/launcher/game_scheduler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/device/device_values.h"
#include "engine/device/sdk/social_sdk.h"
#include "shell/content/res_manager.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/localization_manager.h"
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
  GameSchedulerTest() {
    const auto texts = world.Root() / "source" / "Assets/Res/Text";
    testing::WriteText(texts / "English.txt", R"({"keys": ["LC_WORD_TEXT_LOADING"],
                                                  "values": ["Loading"]})");
    testing::WriteText(texts / "Iran.txt", R"({"keys": ["LC_WORD_TEXT_LOADING"],
                                               "values": ["بارگذاری"]})");
    testing::PackSourceAsApplication(world);
  }

  static void Queue(int count) {
    for (int i = 0; i < count; ++i) {
      ResManager::Instance().LuaAPI_ALoadSync("Assets/Queued/" + std::to_string(i), "test",
                                              nullptr);
    }
  }
  static size_t Queued() { return ResManager::Instance().WaitPool.size(); }

  testing::TestWorld world;
};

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
  world->DestroyImmediate(scheduler);
  EXPECT_EQ(Queued(), 0u);
}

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
  scheduler.Reset();
  world.Step(3);
  EXPECT_EQ(LocalizationManager::Instance().GetValue("LC_WORD_TEXT_LOADING"), "kept");
}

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

class GameSchedulerSdkTest : public testing::SdkTest {
 protected:
  engine::RecordingSocialSdk& social = world->Service<engine::RecordingSocialSdk>();
};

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
