#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace engine {

// Adds the engine's bindings and then the content layer's: load handles and their status, and
// text assets.
void AddContentLuaBindings(lua::LuaBindings& bindings);

namespace lua {
void BindContentTypes(lua_State* L);
}  // namespace lua

}  // namespace engine
