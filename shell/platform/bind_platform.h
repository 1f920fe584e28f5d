#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace engine {
class World;
}

namespace Game::Plat {

// Adds the Lua host's bindings and then the platform's: the device facades and the device.
void AddPlatformLuaBindings(engine::lua::LuaBindings& bindings);

void BindDeviceBase(lua_State* L);
void BindDeviceUtil(lua_State* L);
void BindDeviceInfo(lua_State* L);

// Fills the hooks lower layers leave to the platform: the HTTP client's version header.
void ConnectPlatform(engine::World& world);

}  // namespace Game::Plat
