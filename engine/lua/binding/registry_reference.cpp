#include "engine/lua/binding/registry_reference.h"

namespace engine::lua {

RegistryReference::RegistryReference(lua_State* L, int index) : lifetime_(Data(L).Lifetime()) {
  lua_pushvalue(L, index);
  ref_ = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  state_ = lua_tothread(L, -1);
  lua_pop(L, 1);
}

RegistryReference::~RegistryReference() {
  if (lifetime_.Alive()) luaL_unref(state_, LUA_REGISTRYINDEX, ref_);
}

}  // namespace engine::lua
