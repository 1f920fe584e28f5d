#pragma once

#include <gtest/gtest.h>

#include <lua.hpp>
#include <string>

#include "engine/lua/binding/stack.h"

namespace engine::lua {

// A raw Lua state with the standard libraries, closed at the end of the test.
class LuaTest : public ::testing::Test {
 protected:
  LuaTest() : L(luaL_newstate()) { luaL_openlibs(L); }
  ~LuaTest() override {
    if (L) lua_close(L);
  }

  // Runs a chunk; returns its error message, or "" when it ran.
  std::string Run(const std::string& code) {
    if (luaL_loadstring(L, code.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK) return {};
    std::string error = lua_tostring(L, -1);
    lua_pop(L, 1);
    return error;
  }

  // The value of a Lua expression, converted by Check (a failure is the test's failure).
  template <class T>
  T Eval(const std::string& expression) {
    std::string chunk = "return " + expression;
    if (luaL_loadstring(L, chunk.c_str()) != LUA_OK || lua_pcall(L, 0, 1, 0) != LUA_OK) {
      ADD_FAILURE() << expression << ": " << lua_tostring(L, -1);
      lua_pop(L, 1);
      return T();
    }
    if (!Is<T>(L, -1)) ADD_FAILURE() << expression << " gave a " << luaL_typename(L, -1);
    T value = Is<T>(L, -1) ? T(Check<T>(L, -1)) : T();
    lua_pop(L, 1);
    return value;
  }

  lua_State* L;
};

}  // namespace engine::lua
