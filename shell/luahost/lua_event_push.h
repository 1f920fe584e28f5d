#pragma once

#include "shell/luahost/lua_manager.h"

namespace Common::Utils {

// Pushes one event element: nil, boolean, integer, float, text or engine object.
void PushLuaEventArgument(lua_State* L, const LuaManager::LuaEventArgument& argument);

}  // namespace Common::Utils
