#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace Game::SDK {

// Adds the platform layer (and those below it), then the SDK manager, the SDK wrappers and the
// local notifications.
void AddSdkLuaBindings(engine::lua::LuaBindings& bindings);

void BindSdk(lua_State* L);

}  // namespace Game::SDK
