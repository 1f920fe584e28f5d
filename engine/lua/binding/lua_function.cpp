#include "engine/lua/binding/lua_function.h"

#include <string>

namespace engine::lua {

LuaFunction::LuaFunction(lua_State* L, int index)
    : reference_(std::make_shared<const RegistryReference>(L, index)) {}

// The handled error above the handler.
void LuaFunction::FailCall(lua_State* L) {
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string message = text ? std::string(text, length) : "(error object is not a string)";
  lua_pop(L, 2);
  throw LuaError::FromHandled(message);
}

// The function above the handler.
void LuaFunction::FailPush(lua_State* L, const std::exception& error) {
  lua_pop(L, 2);
  throw LuaError(error.what(), {});
}

}  // namespace engine::lua
