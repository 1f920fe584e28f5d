#pragma once

#include "engine/lua/binding/class_binder.h"
#include "engine/lua/binding/lua_bindings.h"

struct lua_State;

namespace Common::Utils {

class ResManager;

// Adds the engine's, content's, web's, render's and UI's bindings and then the Lua host layer's
// own: the foundation's, the content services' and the Lua host's published classes under Shell. A
// layer above adds its entries after calling this.
void AddLuaHostBindings(engine::lua::LuaBindings& bindings);

// The entries, each under its class's path.
void BindFileHelper(lua_State* L);
void BindTimeHelper(lua_State* L);
void BindExceptionManager(lua_State* L);
void BindGameDefine(lua_State* L);
void BindResManager(lua_State* L);
// The resource manager's catalog, runtime data and update helpers, on its class.
void AddResManagerCatalogMethods(engine::lua::ClassBinder<ResManager>& binder);
// Its synchronous loads and load routines (the routines run on the global routine host).
void AddResManagerSyncMethods(engine::lua::ClassBinder<ResManager>& binder);
// Its sprite atlases (the preload routine runs on the global routine host).
void AddResManagerAtlasMethods(engine::lua::ClassBinder<ResManager>& binder);
// Its scene loads and unloads.
void AddResManagerSceneMethods(engine::lua::ClassBinder<ResManager>& binder);
// Its older path-based loads (records stay the manager's own).
void AddResManagerLegacyMethods(engine::lua::ClassBinder<ResManager>& binder);
void BindHTTPManager(lua_State* L);
void BindLuaManager(lua_State* L);
void BindMaterialUtil(lua_State* L);
void BindAribicSetScaleX(lua_State* L);
void BindSceneHelper(lua_State* L);

}  // namespace Common::Utils
