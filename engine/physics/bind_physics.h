#pragma once

#include "engine/lua/binding/lua_bindings.h"

namespace engine {

// Layers, colliders and ray casts (Shell.Engine.LayerMask, Shell.Engine.Physics, ...), after
// the engine's own entries.
void AddPhysicsLuaBindings(lua::LuaBindings& bindings);

}  // namespace engine
