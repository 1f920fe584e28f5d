#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace UIKit {

// Adds the Lua host's bindings and then the launcher's: its localisation manager and label.
void AddLauncherLuaBindings(engine::lua::LuaBindings& bindings);

void BindLocalization(lua_State* L);

}  // namespace UIKit
