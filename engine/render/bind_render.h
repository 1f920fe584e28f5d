#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace engine {

// Adds the content layer's bindings and then the render types: textures, materials, property
// blocks, renderers and cameras.
void AddRenderLuaBindings(lua::LuaBindings& bindings);

namespace lua {
void BindRenderTypes(lua_State* L);
}  // namespace lua

}  // namespace engine
