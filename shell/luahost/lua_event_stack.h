#pragma once

#include <cstring>
#include <lua.hpp>
#include <string>
#include <type_traits>
#include <variant>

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

// Inline: every event pushes each of its elements through here.
inline void Stack<Common::Utils::LuaManager::LuaEventArgument>::Push(
    lua_State* L, const Common::Utils::LuaManager::LuaEventArgument& argument) {
  std::visit(
      [L](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::nullptr_t>) {
          lua_pushnil(L);
        } else if constexpr (std::is_same_v<Value, std::string>) {
          // lua_pushstring looks the text up in Lua's cache by address first, which spares the
          // hash of an event name raised again and again; it stops at a NUL, so only a text
          // without one goes that way.
          if (std::strlen(value.c_str()) == value.size()) {
            lua_pushstring(L, value.c_str());
          } else {
            lua_pushlstring(L, value.data(), value.size());
          }
        } else {
          engine::lua::Push(L, value);
        }
      },
      argument);
}

}  // namespace engine::lua
