#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace engine {

// Adds the content layer's bindings and then the web layer's: web requests and multipart
// sections.
void AddWebLuaBindings(lua::LuaBindings& bindings);

namespace lua {
void BindWebTypes(lua_State* L);
}  // namespace lua

}  // namespace engine
