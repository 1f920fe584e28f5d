// What scripts reach of the scene helpers.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/device/device_values.h"
#include "engine/media/playable_director.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"
#include "engine/ui/selectables.h"
#include "shell/foundation/scene_helper.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/jpeg_encoder.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

class SceneHelperBindings : public ::testing::LuaTest {
 protected:
  SceneHelperBindings() { Bind(&AddLuaHostBindings); }

  testing::TestWorld world;
};

TEST_F(SceneHelperBindings, LuaSearchesSplitsTextAndSetsListeners) {
  auto root = engine::SceneObject::Create("UICanvas");
  auto panel = engine::SceneObject::Create("Panel");
  panel->GetTransform().SetParent(&root->GetTransform());
  auto notch = engine::SceneObject::Create("NotchFit");
  notch->GetTransform().SetParent(&panel->GetTransform());
  auto button = notch->AddComponent<engine::Button>();
  ASSERT_EQ(Run(R"(
    local S, E = Shell.Common.Utils.SceneHelper, Shell.Engine
    local canvas = E.SceneObject.Find("UICanvas")
    found = S.FindTheChild(canvas, "NotchFit"):GetSceneObject().Name
    shallow = S.FindTheChild(canvas, "NotchFit", false)
    chars = S.StrToArray("a\u{20AC}\u{1F600}")
    S.SetButtonClickHandler(S.FindChildGO(canvas, "NotchFit"):GetComponent("Button"),
                            function(name) clicked = name end)
    moved = S.MoveTowards(E.Vector3.New(0, 0, 0), E.Vector3.New(3, 4, 0), 2).x
    angle = S.GetAngle(E.Vector2.New(1, 0), E.Vector2.New(0, -1))
    noPng = S.EncodeToPNG(nil) == nil and S.LoadSpriteByExternFile("missing.png", 2, 2) == nil
  )"),
            "");
  EXPECT_EQ(Eval<std::string>("found"), "NotchFit");
  EXPECT_TRUE(Eval<bool>("shallow == nil"));
  EXPECT_EQ(Eval<int>("#chars"), 3);
  EXPECT_EQ(Eval<std::string>("chars[1] .. '|' .. chars[3]"), "a|\xF0\x9F\x98\x80");
  EXPECT_NEAR(Eval<double>("moved"), 1.2, 1e-6);
  EXPECT_NEAR(Eval<double>("angle"), -90.0, 1e-3);
  EXPECT_TRUE(Eval<bool>("noPng"));
  button->Click();
  EXPECT_EQ(Eval<std::string>("clicked"), "NotchFit");
}

TEST_F(SceneHelperBindings, LuaGetsFoundFlagsWithPointsAndKeepsTheSpritesItIsGiven) {
  auto& device = world->Service<engine::DeviceValues>();
  device.screenWidth = 100;
  device.screenHeight = 100;
  auto main = engine::SceneObject::Create("Main Camera");
  main->SetTag(engine::Camera::kMainCameraTag);
  main->GetTransform().SetPosition({0, 10, 0});
  main->GetTransform().SetEulerAngles({90, 0, 0});  // looking down
  main->AddComponent<engine::Camera>()->SetBackgroundColor(engine::Color::red);
  auto map = engine::SceneObject::Create("Map");
  map->GetTransform().SetPosition({0, 0, 3});
  map->AddComponent<engine::PlaneCollider>();
  const auto photo = testing::EncodeJpeg(engine::Texture2D("photo", 6, 4));
  std::ofstream(std::filesystem::path(world->GetPaths().persistentDataPath) / "photo.jpg",
                std::ios::binary)
      .write(reinterpret_cast<const char*>(photo.data()),
             static_cast<std::streamsize>(photo.size()));
  ASSERT_EQ(Run(R"(
    local S, E = Shell.Common.Utils.SceneHelper, Shell.Engine
    local cam = E.Camera.main
    local map = E.SceneObject.Find("Map"):GetTransform()
    hit, point = S.GetMapLocalPositionbyScreenPosition(cam, E.Vector3.New(50, 50, 0), map, 100)
    miss, zero = S.GetMapLocalPositionbyViewportPosition(cam, E.Vector3.New(0.5, 0.5, 0), map, 5)
    shot = S.ScreenShot(cam)
    photo = S.LoadSpriteByExternFile("photo.jpg", 1, 1)
    collectgarbage()
    shot.Texture:SetPixel(1, 1, E.Color.blue)
    S.SetQualityLevel(2)
    quality = S.GetCurrentQualityLevel()
  )"),
            "");
  EXPECT_TRUE(Eval<bool>("hit"));
  EXPECT_NEAR(Eval<double>("point.z"), -3.0, 1e-4);
  EXPECT_TRUE(Eval<bool>("not miss and zero == Shell.Engine.Vector3.zero"));
  EXPECT_EQ(Eval<int>("shot.Texture.Width"), 100);
  EXPECT_EQ(Eval<double>("shot.Texture:GetPixel(0, 0).r"), 1.0);
  EXPECT_EQ(Eval<double>("shot.Texture:GetPixel(1, 1).b"), 1.0);
  EXPECT_EQ(Eval<int>("photo.Texture.Height"), 4);
  EXPECT_EQ(Eval<int>("quality"), 2);

  ASSERT_EQ(Run("Shell.Engine.Object.Destroy(shot)"), "");
  world.Step();
  EXPECT_TRUE(Eval<bool>("shot:IsNull() and not photo:IsNull()"));
}

TEST_F(SceneHelperBindings, LuaReadsTheRecordedMaterialsAndHearsTheTimelineEnd) {
  auto go = engine::SceneObject::Create("Hero");
  auto renderer = go->AddComponent<engine::MeshRenderer>();
  auto stone = std::make_shared<engine::Material>("Stone", "Lit");
  renderer->SetSharedMaterial(stone);
  SceneHelper::SetMaterial(go, std::make_shared<engine::Material>("Ghost", "Unlit"));
  auto director = go->AddComponent<engine::PlayableDirector>();
  ASSERT_EQ(Run(R"(
    local S, E = Shell.Common.Utils.SceneHelper, Shell.Engine
    for object, renderers in pairs(S.ori_material) do
      for _, material in pairs(renderers) do recorded = object.Name .. ":" .. material.Name end
    end
    local hero = E.SceneObject.Find("Hero")
    local director = hero:GetComponent("PlayableDirector")
    S.SetPlayableEndCallback(director, function(d) ended = d:GetSceneObject().Name end)
    S.ori_material = {}
  )"),
            "");
  EXPECT_EQ(Eval<std::string>("recorded"), "Hero:Stone");
  EXPECT_TRUE(SceneHelper::ori_material().empty());
  director->Stop();  // it played on awake
  EXPECT_EQ(Eval<std::string>("ended"), "Hero");
}

}  // namespace
}  // namespace Common::Utils
