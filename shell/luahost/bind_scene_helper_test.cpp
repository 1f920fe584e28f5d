// What scripts reach of the scene helpers.
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/ui/selectables.h"
#include "shell/luahost/bind_luahost.h"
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

}  // namespace
}  // namespace Common::Utils
