#pragma once

#include <lua.hpp>

namespace Game {

// The global scheduler and the launcher's popups.
void BindViews(lua_State* L);

}  // namespace Game
