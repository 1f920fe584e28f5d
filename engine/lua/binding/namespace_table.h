#pragma once

#include <lua.hpp>
#include <string_view>

namespace engine::lua {

// The global root of everything the shell binds.
inline constexpr const char* kRootTable = "Shell";

// Pushes the table at a dotted path under Shell ("Engine.Vector3" is Shell.Engine.Vector3; ""
// is Shell itself), creating missing tables on the way.
void PushNamespace(lua_State* L, std::string_view path);

// Pushes the table that holds the path's last name and returns that name
// ("Engine.IsNull": pushes Shell.Engine, returns "IsNull").
std::string_view PushParentNamespace(lua_State* L, std::string_view path);

}  // namespace engine::lua
