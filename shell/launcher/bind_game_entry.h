#pragma once

#include <lua.hpp>

namespace Game {

// The boot component as a component type with its two fitting operations.
void BindGameEntry(lua_State* L);

}  // namespace Game
