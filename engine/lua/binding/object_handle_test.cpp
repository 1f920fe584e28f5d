#include "engine/lua/binding/object_handle.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/lua/binding/bind_engine.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

using ::testing::HasSubstr;

class ObjectHandleTest : public ::testing::LuaTest {
 protected:
  ObjectHandleTest() {
    Bind(&AddEngineLuaBindings);
    object = SceneObject::Create("Hero");
    Push(L, object);
    lua_setglobal(L, "hero");
  }

  ::testing::TestWorld world;
  Ref<SceneObject> object;
};

TEST_F(ObjectHandleTest, DestroyedObjectTestsNullAndItsUseIsAnError) {
  EXPECT_FALSE(Eval<bool>("Shell.Engine.IsNull(hero) or hero:IsNull()"));
  EXPECT_EQ(Eval<std::string>("hero.Name"), "Hero");
  world->DestroyImmediate(*object);
  EXPECT_TRUE(Eval<bool>("Shell.Engine.IsNull(hero) and hero:IsNull()"));
  const std::string kGone =
      "The object of type 'SceneObject' has been destroyed but you are still trying to access it.";
  EXPECT_THAT(Run("local n = hero.Name"), HasSubstr(kGone));
  EXPECT_THAT(Run("hero:SetActive(false)"), HasSubstr(kGone));
}

TEST_F(ObjectHandleTest, NilAndNeverSetHandlesAreNull) {
  Push(L, Ref<Transform>());
  lua_setglobal(L, "unset");
  EXPECT_TRUE(Eval<bool>("Shell.Engine.IsNull(nil) and Shell.Engine.IsNull(unset)"));
  EXPECT_TRUE(Eval<bool>("unset == nil"));
}

TEST_F(ObjectHandleTest, HandlesToOneObjectAreEqual) {
  Push(L, object);
  lua_setglobal(L, "again");
  EXPECT_FALSE(Eval<bool>("rawequal(hero, again)"));
  EXPECT_TRUE(Eval<bool>("hero == again"));
  EXPECT_FALSE(Eval<bool>("hero == Shell.Engine.SceneObject.Create('Other')"));
}

TEST_F(ObjectHandleTest, ComponentsArriveAsTheirMostDerivedClass) {
  // GetComponent returns a Ref<Component>; Lua sees a Transform.
  EXPECT_EQ(Eval<std::string>("getmetatable(hero:GetComponent('Transform')).__name"),
            "Engine.Transform");
  EXPECT_EQ(Run("local t = hero:GetComponent('Transform')\n"
                "t.Position = Shell.Engine.Vector3.New(1, 2, 3)\n"
                "assert(t:GetSceneObject() == hero)"),
            "");
  EXPECT_EQ(object->GetTransform().Position(), Vector3(1, 2, 3));
}

TEST_F(ObjectHandleTest, CheckedRefOfDestroyedObjectIsNull) {
  Push(L, object);
  world->DestroyImmediate(*object);
  EXPECT_TRUE(Is<Ref<SceneObject>>(L, -1));
  EXPECT_EQ(Check<Ref<SceneObject>>(L, -1), nullptr);
  lua_pop(L, 1);
}

TEST_F(ObjectHandleTest, WrongClassIsAnArgumentError) {
  EXPECT_THAT(Run("local t = hero:GetTransform()\nt:SetParent(hero)"),
              HasSubstr("no overload of 'SetParent' takes (Engine.SceneObject)"));
  EXPECT_THAT(Run("hero:GetTransform():GetChild(hero)"),
              HasSubstr("number expected, got Engine.SceneObject"));
}

}  // namespace
}  // namespace engine::lua
