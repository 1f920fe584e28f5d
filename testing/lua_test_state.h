#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "engine/lua/binding/lua_bindings.h"
#include "engine/lua/binding/stack.h"

namespace testing {

// A raw Lua state with the standard libraries, closed at the end of the test.
class LuaTest : public ::testing::Test {
 protected:
  LuaTest();
  ~LuaTest() override;

  // Binds the state as the Lua host binds its own (engine::lua::BindState): `addLayer` adds its
  // layer and those below to the current World's LuaBindings, then the whole list runs here.
  // Needs a current World, such as a TestWorld the fixture holds.
  void Bind(engine::lua::AddLayer addLayer);

  // Runs a chunk; returns its error message, or "" when it ran.
  std::string Run(const std::string& code);

  // The value of a Lua expression, converted by Check (a failure is the test's failure).
  template <class T>
  T Eval(const std::string& expression);

  lua_State* L;
};

template <class T>
T LuaTest::Eval(const std::string& expression) {
  std::string chunk = "return " + expression;
  if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
    ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
    lua_pop(L, 1);
    return T();
  }
  if (!engine::lua::Is<T>(L, -1)) ADD_FAILURE() << expression << " gave a " << luaL_typename(L, -1);
  T value = engine::lua::Is<T>(L, -1) ? T(engine::lua::Check<T>(L, -1)) : T();
  lua_pop(L, 1);
  return value;
}

}  // namespace testing
