/*
 * Opens and closes a Lua state around each test and runs chunks in it, handing errors back as
 * text.
 */
#include "testing/lua_test_state.h"

namespace testing {

LuaTest::LuaTest() : L(luaL_newstate()) { luaL_openlibs(L); }

LuaTest::~LuaTest() {
  if (L) lua_close(L);
}

void LuaTest::Bind(engine::lua::AddLayer addLayer) { engine::lua::BindState(L, addLayer); }

std::string LuaTest::Run(const std::string& code) {
  if (luaL_loadstring(L, code.c_str()) == LUA_OK && lua_pcall(L, 0, 0, 0) == LUA_OK) return {};
  // Copied before the pop, after which Lua may free the message.
  std::string error = lua_tostring(L, -1);
  lua_pop(L, 1);
  return error;
}

}  // namespace testing
