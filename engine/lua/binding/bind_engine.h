#pragma once

#include <lua.hpp>

#include "engine/lua/binding/lua_bindings.h"

namespace engine::lua {

// Adds the engine's own types under Shell.Engine: math values, scene objects and components, the
// current World's time, log and application statics, Engine.IsNull and Engine.TextMap.New (an
// empty shared ordered text map). The content and web layers add theirs beside their modules
// (engine/content, engine/web).
void AddEngineLuaBindings(LuaBindings& bindings);

// The entries, each in its own file.
void BindMathTypes(lua_State* L);
void BindSceneTypes(lua_State* L);
void BindWorldStatics(lua_State* L);

}  // namespace engine::lua
