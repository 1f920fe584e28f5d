#include "engine/lua/binding/bind_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/core/scene_object.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

class BindEngineTest : public ::testing::LuaTest {
 protected:
  BindEngineTest() {
    Bind(&AddEngineLuaBindings);
    EXPECT_EQ(Run("E = Shell.Engine V = E.Vector3 Q = E.Quaternion"), "");
  }

  ::testing::TestWorld world;
};

TEST_F(BindEngineTest, MathValuesHaveArithmetic) {
  const char* truths[] = {
      "(V.New(1, 2, 3) + V.one).x == 2",
      "(V.New(1, 2, 3) - V.one).z == 2",
      "(V.New(1, 2, 3) * 2).z == 6",
      "(2 * V.New(1, 2, 3)).y == 4",
      "(V.New(2, 4, 6) / 2).y == 2",
      "(-V.one).x == -1",
      "V.New(1, 2, 3) == V.New(1, 2, 3)",
      "V.New(3, 4, 0).Magnitude == 5",
      "V.Dot(V.right, V.up) == 0",
      "tostring(V.New(1, 2, 3)) == '(1.00, 2.00, 3.00)'",
      "(E.Vector2.New(1, 2) + E.Vector2.one).y == 3",
      "(E.Vector4.New(1, 2, 3, 4) * 2).w == 8",
      "Q.identity * Q.identity == Q.identity",
      "V.Distance(Q.Euler(0, 90, 0) * V.forward, V.right) < 1e-5",
      "V.Distance(Q.Euler(V.New(0, 90, 0)) * V.forward, V.right) < 1e-5",
      "math.abs(Q.Euler(0, 90, 0).EulerAngles.y - 90) < 1e-3",
      "(E.Color.red * 0.5).r == 0.5",
      "(E.Color.white * E.Color.red).g == 0",
      "E.Color.New(1, 0, 0) == E.Color.red",
  };
  for (const char* truth : truths) EXPECT_TRUE(Eval<bool>(truth)) << truth;
}

TEST_F(BindEngineTest, StaticValuesAreFreshCopies) {
  EXPECT_EQ(Run("local z = V.zero z.x = 5"), "");
  EXPECT_TRUE(Eval<bool>("V.zero.x == 0"));
}

TEST_F(BindEngineTest, TimeLogAndApplicationReadTheCurrentWorld) {
  world.Step(3, 0.25f);
  EXPECT_EQ(Eval<int>("E.Time.FrameCount"), 3);
  EXPECT_FLOAT_EQ(Eval<float>("E.Time.DeltaTime"), 0.25f);
  EXPECT_FLOAT_EQ(Eval<float>("E.Time.Time"), 0.75f);
  EXPECT_EQ(Run("E.Time.TimeScale = 2"), "");
  EXPECT_FLOAT_EQ(world->GetTime().TimeScale(), 2);
  EXPECT_EQ(Run("E.Log.Error('lua says no')"), "");
  EXPECT_TRUE(world.Logged(LogType::Error, "lua says no"));
  EXPECT_EQ(Eval<int>("E.LogType.Error"), 0);
  EXPECT_EQ(Eval<std::string>("E.Application.PersistentDataPath"),
            world->GetPaths().persistentDataPath);
  EXPECT_EQ(Run("E.Application.Quit()"), "");
  EXPECT_TRUE(world->QuitRequested());
}

TEST_F(BindEngineTest, SceneObjectsFromLua) {
  EXPECT_EQ(Run("local root = E.SceneObject.Create('Root')\n"
                "local child = E.SceneObject.Create('Child')\n"
                "child.Tag = 'Player' child.Layer = 5\n"
                "child:GetTransform():SetParent(root:GetTransform(), false)\n"
                "assert(root:GetTransform().ChildCount == 1)\n"
                "assert(root:GetTransform():GetChild(0):GetSceneObject() == child)\n"
                "assert(child:GetTransform().Parent == root:GetTransform())\n"
                "child:SetActive(false)\n"
                "assert(not child.ActiveSelf)\n"),
            "");
  Ref<SceneObject> root = SceneObject::Find("Root");
  ASSERT_NE(root, nullptr);
  SceneObject& child = root->GetTransform().GetChild(0).GetSceneObject();
  EXPECT_EQ(child.Tag(), "Player");
  EXPECT_EQ(child.Layer(), 5);
  EXPECT_FALSE(child.ActiveSelf());
  EXPECT_THAT(Run("E.SceneObject.Find('Root'):GetTransform():GetChild(3)"),
              ::testing::HasSubstr("Transform child out of bounds"));
}

}  // namespace
}  // namespace engine::lua
