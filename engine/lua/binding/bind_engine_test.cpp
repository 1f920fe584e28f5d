#include "engine/lua/binding/bind_engine.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/content/assets.h"
#include "engine/content/async_operation.h"
#include "engine/content/content_catalog.h"
#include "engine/core/scene_object.h"
#include "engine/lua/binding/lua_test_state.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

class BindEngineTest : public LuaTest {
 protected:
  BindEngineTest() {
    BindEngine(L);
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

// Hands over one text asset, at once.
class GreetingProvider : public IResourceProvider {
 public:
  const std::string& ProviderId() const override { return id_; }
  void Provide(ProvideHandle handle) override {
    std::shared_ptr<Object> greeting =
        std::make_shared<TextAsset>("Greeting", std::vector<std::uint8_t>{'h', 'i'});
    handle.Complete(greeting);
  }
  void Release(const IResourceLocation&, const std::any&) override {}

 private:
  std::string id_ = "Test.Greeting";
};

TEST_F(BindEngineTest, OperationHandleAndItsTextAsset) {
  auto& catalog = world->Service<ContentCatalog>();
  catalog.AddProvider(std::make_shared<GreetingProvider>());
  Push(L, catalog.LoadAssetAsync(std::make_shared<ResourceLocation>("Greeting", "Greeting",
                                                                    "Test.Greeting", "TextAsset"),
                                 "TextAsset"));
  lua_setglobal(L, "handle");
  const char* truths[] = {
      "handle:IsValid() and handle.IsDone",
      "handle.Status == E.AsyncOperationStatus.Succeeded",
      "handle.PercentComplete == 1",
      "handle.OperationException == ''",
      "handle.Result.Text == 'hi' and handle.Result.Length == 2",
      "getmetatable(handle.Result).__name == 'Engine.TextAsset'",
  };
  for (const char* truth : truths) EXPECT_TRUE(Eval<bool>(truth)) << truth;
}

}  // namespace
}  // namespace engine::lua
