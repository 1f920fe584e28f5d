#include "engine/lua/binding/lua_bindings.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/lua/binding/bind_engine.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

class LuaBindingsTest : public ::testing::LuaTest {
 protected:
  LuaBindings& Registry() { return world->Service<LuaBindings>(); }

  ::testing::TestWorld world;
};

void AddLower(LuaBindings& bindings) {
  bindings.Add("lower", [](lua_State* L) { luaL_dostring(L, "order = (order or '') .. 'L'"); });
}

void AddUpper(LuaBindings& bindings) {
  AddLower(bindings);
  bindings.Add("upper", [](lua_State* L) { luaL_dostring(L, "order = (order or '') .. 'U'"); });
}

TEST_F(LuaBindingsTest, LayersAreListedOnceLowerFirstWhoeverAddsThem) {
  AddLower(Registry());
  AddUpper(Registry());
  AddUpper(Registry());
  EXPECT_EQ(Registry().Names(), (std::vector<std::string>{"lower", "upper"}));
  Registry().BindAll(L);
  EXPECT_EQ(Eval<std::string>("order"), "LU");
}

TEST_F(LuaBindingsTest, AStateIsBoundWithItsLayerAndWhatHigherLayersRegistered) {
  AddUpper(Registry());  // as a composition root would, before the state exists
  Bind(&AddEngineLuaBindings);
  EXPECT_EQ(Eval<std::string>("order"), "LU");
  EXPECT_TRUE(Eval<bool>("Shell.Engine.Vector3 ~= nil and Shell.Engine.IsNull(nil)"));
  EXPECT_EQ(Registry().Names().front(), "lower");
  EXPECT_EQ(Registry().Names().back(), "Engine.TextMap");
}

}  // namespace
}  // namespace engine::lua
