#include "engine/lua/binding/protected_call.h"

#include <exception>

namespace engine::lua {

namespace {

int RunWork(lua_State* L) {
  const auto* work = static_cast<const detail::ProtectedWork*>(lua_touserdata(L, 1));
  lua_remove(L, 1);
  bool failed = false;
  try {
    work->run(work->work, L);
  } catch (const std::exception& error) {
    lua_pushstring(L, error.what());
    failed = true;
  }
  if (failed) return luaL_error(L, "%s", lua_tostring(L, -1));
  return 0;
}

}  // namespace

int MessageHandler(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (!message) {
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) {
      message = lua_tostring(L, -1);
    } else {
      message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
    }
  }
  luaL_traceback(L, L, message, 1);
  return 1;
}

Status CallLua(lua_State* L, int nargs, int nresults) {
  int handler = lua_gettop(L) - nargs;
  lua_pushcfunction(L, MessageHandler);
  lua_insert(L, handler);
  int status = lua_pcall(L, nargs, nresults, handler);
  lua_remove(L, handler);
  if (status == LUA_OK) return {};
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  Error error = Failure(text ? std::string(text, length) : "(error object is not a string)");
  lua_pop(L, 1);
  return error;
}

void detail::RunProtected(lua_State* L, const ProtectedWork& work) {
  int top = lua_gettop(L);
  lua_pushcfunction(L, RunWork);
  lua_pushlightuserdata(L, const_cast<ProtectedWork*>(&work));
  Status called = CallLua(L, 1, 0);
  lua_settop(L, top);
  if (!called) throw LuaError::FromHandled(called.error().message);
}

}  // namespace engine::lua
