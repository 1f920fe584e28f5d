#pragma once

#include "engine/lua/binding/lua_bindings.h"

namespace engine {

// The timeline director (Shell.Engine.PlayableDirector), after the engine's own entries.
void AddMediaLuaBindings(lua::LuaBindings& bindings);

}  // namespace engine
