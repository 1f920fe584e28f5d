#include "engine/lua/binding/lua_function.h"

#include <string>

namespace engine::lua {

LuaFunction::LuaFunction(lua_State* L, int index)
    : reference_(std::make_shared<const RegistryReference>(L, index)) {}

int LuaFunction::BeginCall(lua_State* L) const {
  const int top = lua_gettop(L);
  // The handler goes first, so nothing has to be moved below the arguments.
  lua_pushcfunction(L, MessageHandler);
  reference_->Push(L);
  return top;
}

void LuaFunction::FinishCall(lua_State* L, int top, int count) {
  if (lua_pcall(L, count, 0, top + 1) != LUA_OK) {
    std::size_t length = 0;
    const char* text = lua_tolstring(L, -1, &length);
    std::string message = text ? std::string(text, length) : "(error object is not a string)";
    lua_settop(L, top);
    throw LuaError::FromHandled(message);
  }
  lua_settop(L, top);
}

void LuaFunction::FailPush(lua_State* L, int top, const std::exception& error) {
  lua_settop(L, top);
  throw LuaError(error.what(), {});
}

}  // namespace engine::lua
