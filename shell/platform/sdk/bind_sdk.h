#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace Game::SDK {

// Adds the layers below and then the SDK manager, the SDK wrappers and the notifications.
void AddSdkLuaBindings(engine::lua::LuaBindings& bindings);

void BindSdk(lua_State* L);

}  // namespace Game::SDK
