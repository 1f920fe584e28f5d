#pragma once

struct lua_State;

namespace Common::Utils {

// Publishes the Lua host and the resource manager to Lua under Shell.Common.Utils.
void BindLuaHost(lua_State* L);
// Publishes the configuration under Shell.Game.GameDefine (part of BindLuaHost).
void BindGameDefine(lua_State* L);
// Publishes the HTTP client under Shell.Common.Utils.HTTPManager (part of BindLuaHost).
void BindHTTPManager(lua_State* L);

}  // namespace Common::Utils
