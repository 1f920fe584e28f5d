#pragma once

#include <lua.hpp>

#include "engine/lua/binding/stack.h"
#include "shell/luahost/lua_manager.h"

namespace engine::lua {

// One element of an event, both ways: nil, a boolean, an integer, a float, a text or an engine
// object. Lua raises an argument error for any other value.
template <>
struct Stack<Common::Utils::LuaManager::LuaEventArgument> {
  static void Push(lua_State* L, const Common::Utils::LuaManager::LuaEventArgument& argument);
  static Common::Utils::LuaManager::LuaEventArgument Check(lua_State* L, int index);
  static bool Is(lua_State* L, int index);
};

}  // namespace engine::lua
