#pragma once

#include <lua.hpp>

#include "engine/lua/binding/stack.h"
#include "shell/content/referrer.h"

namespace engine::lua {

// A referrer from Lua: a string is a text referrer, an engine object its identity, nil none, and
// any other value (a table, a userdata) its identity while it lives.
template <>
struct Stack<Common::Utils::Referrer> {
  static Common::Utils::Referrer Check(lua_State* L, int index) {
    switch (lua_type(L, index)) {
      case LUA_TNONE:
      case LUA_TNIL:
        return {};
      case LUA_TSTRING:
        return Common::Utils::Referrer(std::string(lua_tostring(L, index)));
      default:
        if (engine::lua::Is<Ref<Object>>(L, index)) {
          if (Object* object = engine::lua::Check<Ref<Object>>(L, index).Get()) {
            return Common::Utils::Referrer::Of(*object);
          }
        }
        return Common::Utils::Referrer::Identity(lua_topointer(L, index), luaL_typename(L, index));
    }
  }
  static bool Is(lua_State*, int) { return true; }
};

}  // namespace engine::lua
