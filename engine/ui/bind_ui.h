#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace engine {

// Adds the render layer's bindings and then the UI types: rect transforms, canvases and their
// scaler, graphics and controls with their events.
void AddUiLuaBindings(lua::LuaBindings& bindings);

namespace lua {
void BindUiTypes(lua_State* L);
}  // namespace lua

}  // namespace engine
