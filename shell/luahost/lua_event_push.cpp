#include "shell/luahost/lua_event_push.h"

#include <lua.hpp>

#include "engine/lua/binding/stack.h"

namespace Common::Utils {

void PushLuaEventArgument(lua_State* L, const LuaManager::LuaEventArgument& argument) {
  std::visit(
      [L](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::nullptr_t>) {
          lua_pushnil(L);
        } else {
          engine::lua::Push(L, value);
        }
      },
      argument);
}

}  // namespace Common::Utils
