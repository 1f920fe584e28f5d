#include "shell/luahost/lua_event_stack.h"

#include <string>
#include <type_traits>
#include <variant>

namespace engine::lua {

using Argument = Common::Utils::LuaManager::LuaEventArgument;

Argument Stack<Argument>::Check(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return nullptr;
    case LUA_TBOOLEAN:
      return static_cast<bool>(lua_toboolean(L, index));
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return static_cast<std::int64_t>(lua_tointeger(L, index));
      return static_cast<double>(lua_tonumber(L, index));
    case LUA_TSTRING:
      return std::string(CheckStringView(L, index));
    default:
      if (engine::lua::Is<Ref<Object>>(L, index)) return engine::lua::Check<Ref<Object>>(L, index);
      luaL_typeerror(L, index, "nil, boolean, number, string or engine object");
      return nullptr;
  }
}

bool Stack<Argument>::Is(lua_State* L, int index) {
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
    case LUA_TBOOLEAN:
    case LUA_TNUMBER:
    case LUA_TSTRING:
      return true;
    default:
      return engine::lua::Is<Ref<Object>>(L, index);
  }
}

}  // namespace engine::lua
