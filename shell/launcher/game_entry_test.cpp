#include "shell/launcher/game_entry.h"

#include <gtest/gtest.h>

#include "engine/content/sprite_atlas_manager.h"
#include "engine/device/device_values.h"
#include "engine/device/screen_sleep.h"
#include "engine/ui/canvas_scaler.h"
#include "engine/ui/rect_transform.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/game_launcher.h"
#include "testing/files.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Game {
namespace {

using engine::RectTransform;
using engine::Ref;
using engine::SceneObject;

constexpr float kTolerance = 1e-6f;

// A canvas shaped as the template: "NotchFit" one level down, the two banners beside it, inactive,
// with anchors whose x the fit must keep.
class GameEntryTest : public ::testing::Test {
 protected:
  GameEntryTest() {
    canvas = SceneObject::Create("UICanvas");
    canvas->AddComponent<RectTransform>();
    canvas->AddComponent<engine::CanvasScaler>()->SetMatchWidthOrHeight(0.5f);
    Ref<SceneObject> safe = Child(canvas, "Safe");
    panel = Child(safe, "NotchFit");
    up = Child(canvas, "UIBannerUp");
    up->GetComponent<RectTransform>()->SetAnchorMin({0.25f, 0.5f});
    down = Child(canvas, "UIBannerBotton");
    down->GetComponent<RectTransform>()->SetAnchorMax({0.75f, 0.5f});
    up->SetActive(false);
    down->SetActive(false);
  }

  static Ref<SceneObject> Child(const Ref<SceneObject>& parent, const char* name) {
    Ref<SceneObject> child = SceneObject::Create(name);
    child->AddComponent<RectTransform>()->SetParent(&parent->GetTransform(), false);
    return child;
  }

  void SetScreen(int width, int height, engine::Rect safeArea,
                 engine::RuntimePlatform platform = engine::RuntimePlatform::Android) {
    auto& device = world->Service<engine::DeviceValues>();
    device.screenWidth = width;
    device.screenHeight = height;
    device.safeArea = safeArea;
    device.platform = platform;
  }

  static RectTransform& Rect(const Ref<SceneObject>& object) {
    return *object->GetComponent<RectTransform>();
  }

  testing::TestWorld world;
  Ref<SceneObject> canvas, panel, up, down;
};

TEST_F(GameEntryTest, OnAndroidTheBottomStaysAtTheScreenEdge) {
  SetScreen(1080, 1920, {0, 80, 1080, 1760});
  GameEntry::FixScreenMatching(panel);
  EXPECT_NEAR(Rect(panel).AnchorMin().x, 0.0f, kTolerance);
  EXPECT_NEAR(Rect(panel).AnchorMin().y, 0.0f, kTolerance);
  EXPECT_NEAR(Rect(panel).AnchorMax().x, 1.0f, kTolerance);
  EXPECT_NEAR(Rect(panel).AnchorMax().y, 0.9583333f, kTolerance);
  EXPECT_NEAR(Rect(up).AnchorMin().y, 0.9583333f, kTolerance);
  EXPECT_NEAR(Rect(up).AnchorMin().x, 0.25f, kTolerance);
  EXPECT_NEAR(Rect(down).AnchorMax().y, 0.0f, kTolerance);
  EXPECT_NEAR(Rect(down).AnchorMax().x, 0.75f, kTolerance);
  EXPECT_TRUE(up->ActiveSelf());
  EXPECT_TRUE(down->ActiveSelf());
}

TEST_F(GameEntryTest, OnIPhoneTheBottomInsetIsHalfTheSafeAreasY) {
  SetScreen(1080, 1920, {60, 80, 960, 1760}, engine::RuntimePlatform::IPhonePlayer);
  GameEntry::FixScreenMatching(panel);
  EXPECT_NEAR(Rect(panel).AnchorMin().x, 60.0f / 1080, kTolerance);
  EXPECT_NEAR(Rect(panel).AnchorMin().y, 40.0f / 1920, kTolerance);
  EXPECT_NEAR(Rect(panel).AnchorMax().x, 1020.0f / 1080, kTolerance);
  EXPECT_NEAR(Rect(panel).AnchorMax().y, 1840.0f / 1920, kTolerance);
  EXPECT_NEAR(Rect(down).AnchorMax().y, 40.0f / 1920, kTolerance);

  SetScreen(1080, 1920, {0, 0, 1080, 1800}, engine::RuntimePlatform::IPhonePlayer);
  GameEntry::FixScreenMatching(panel);
  EXPECT_NEAR(Rect(panel).AnchorMin().y, 0.0f, kTolerance);
}

TEST_F(GameEntryTest, EachBannerIsFittedOnlyWhenItIsThere) {
  SetScreen(1080, 1920, {0, 80, 1080, 1760});
  world->DestroyImmediate(*up);
  GameEntry::FixScreenMatching(panel);
  EXPECT_TRUE(down->ActiveSelf());
  EXPECT_NEAR(Rect(down).AnchorMax().y, 0.0f, kTolerance);

  Ref<SceneObject> newUp = Child(canvas, "UIBannerUp");
  newUp->SetActive(false);
  world->DestroyImmediate(*down);
  GameEntry::FixScreenMatching(panel);
  EXPECT_TRUE(newUp->ActiveSelf());
  EXPECT_NEAR(Rect(newUp).AnchorMin().y, 0.9583333f, kTolerance);
}

TEST_F(GameEntryTest, AScreenWithoutWidthOrHeightIsNotFitted) {
  for (auto [width, height] : {std::pair{0, 1920}, std::pair{1080, 0}}) {
    SetScreen(width, height, {0, 80, 1080, 1760});
    GameEntry::FixScreenMatching(panel);
    GameEntry::AdjustMatchWidthOrHeight(canvas);
    EXPECT_FALSE(up->ActiveSelf());
    EXPECT_FALSE(down->ActiveSelf());
    EXPECT_EQ(Rect(panel).AnchorMin(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(Rect(panel).AnchorMax(), (engine::Vector2{0.5f, 0.5f}));
    EXPECT_EQ(canvas->GetComponent<engine::CanvasScaler>()->MatchWidthOrHeight(), 0.5f);
  }
}

TEST_F(GameEntryTest, TheCanvasMatchesTheWidthBelowARatioOf057) {
  const struct {
    int width, height;
    float match;
  } cases[] = {
      {1080, 1920, 0.0f},  // 0.5625
      {1080, 1800, 1.0f},  // 0.6
      {570, 1000, 1.0f},   // exactly 0.57
      {569, 1000, 0.0f},  {1920, 1080, 1.0f},
  };
  for (const auto& c : cases) {
    SetScreen(c.width, c.height, {0, 0, float(c.width), float(c.height)});
    canvas->GetComponent<engine::CanvasScaler>()->SetMatchWidthOrHeight(0.5f);
    GameEntry::AdjustMatchWidthOrHeight(canvas);
    EXPECT_EQ(canvas->GetComponent<engine::CanvasScaler>()->MatchWidthOrHeight(), c.match)
        << c.width << "x" << c.height;
  }
}

bool LauncherExists() {
  const Ref<SceneObject> global = SceneObject::Find("UGlobalGameObject");
  return global && global->GetComponent<GameLauncher>();
}

TEST_F(GameEntryTest, TheBootFitsInItsFirstFrameAndHandsOverInItsSecond) {
  // Only the exact text "true" is a debug build.
  testing::WriteText(world->GetPaths().streamingAssetsPath + "/aa/version.txt", R"(VersionInfo = {
    gateway = "pub",
    gatelist = {
        pub = {
            isDebug = "True",
        },
    },
})");
  SetScreen(1080, 1920, {0, 80, 1080, 1760});
  auto& atlases = world->Service<engine::SpriteAtlasManager>();
  ASSERT_EQ(atlases.SubscriberCount(), 0u);
  SceneObject::Create("Boot")->AddComponent<GameEntry>();

  world.Step();
  // One subscription comes with the resource manager's creation, the boot adds another.
  EXPECT_EQ(atlases.SubscriberCount(), 2u);
  EXPECT_NEAR(Rect(panel).AnchorMax().y, 0.9583333f, kTolerance);
  EXPECT_TRUE(up->ActiveSelf());
  EXPECT_EQ(canvas->GetComponent<engine::CanvasScaler>()->MatchWidthOrHeight(), 0.0f);
  EXPECT_EQ(world->Service<engine::ScreenSleep>().timeout, engine::ScreenSleep::kNeverSleep);
  EXPECT_TRUE(world->GetLog().Enabled());
  EXPECT_FALSE(LauncherExists());

  world.Step();
  EXPECT_FALSE(world->GetLog().Enabled());
  EXPECT_TRUE(LauncherExists());
  world.Step(3);
  EXPECT_EQ(atlases.SubscriberCount(), 2u);
}

}  // namespace
}  // namespace Game

namespace Game {
namespace {

class GameEntryLua : public testing::LuaTest {
 protected:
  GameEntryLua() { Bind(&UIKit::AddLauncherLuaBindings); }

  testing::TestWorld world;
};

TEST_F(GameEntryLua, ScriptsFitAPanelAndACanvasToTheScreen) {
  auto& device = world->Service<engine::DeviceValues>();
  device.screenWidth = 1080;
  device.screenHeight = 1800;
  device.safeArea = {0, 0, 1080, 1500};
  Ref<SceneObject> canvas = SceneObject::Create("Canvas");
  canvas->AddComponent<RectTransform>();
  canvas->AddComponent<engine::CanvasScaler>();
  ASSERT_EQ(Run(R"(
    local canvas = Shell.Engine.SceneObject.Find("Canvas")
    Shell.Game.GameEntry.FixScreenMatching(canvas)
    Shell.Game.GameEntry.AdjustMatchWidthOrHeight(canvas)
  )"),
            "");
  EXPECT_NEAR(canvas->GetComponent<RectTransform>()->AnchorMax().y, 1500.0f / 1800, kTolerance);
  EXPECT_EQ(canvas->GetComponent<engine::CanvasScaler>()->MatchWidthOrHeight(), 1.0f);
}

}  // namespace
}  // namespace Game
