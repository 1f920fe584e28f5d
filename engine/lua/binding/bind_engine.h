#pragma once

#include <lua.hpp>

namespace engine::lua {

// Binds the engine types under Shell.Engine: math values, scene objects and components, the
// current World's time, log and application statics, and content handles and assets.
void BindEngine(lua_State* L);

// The parts of BindEngine, each in its own file.
void BindMathTypes(lua_State* L);
void BindSceneTypes(lua_State* L);
void BindWorldStatics(lua_State* L);
void BindContentTypes(lua_State* L);
void BindWebTypes(lua_State* L);

}  // namespace engine::lua
