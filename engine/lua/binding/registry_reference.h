#pragma once

#include <lua.hpp>

#include "engine/lua/binding/binding_state.h"

namespace engine::lua {

// Keeps one Lua value alive from C++ through a registry reference, released when this goes. Once
// the state has closed, it pushes nothing and releases nothing.
class RegistryReference {
 public:
  // References the value at `index`.
  RegistryReference(lua_State* L, int index);
  ~RegistryReference();
  RegistryReference(const RegistryReference&) = delete;
  RegistryReference& operator=(const RegistryReference&) = delete;

  bool StateAlive() const { return lifetime_.Alive(); }
  // The state's main thread: a reference made on a coroutine must not be used through it.
  lua_State* State() const { return state_; }
  const StateLifetime& Lifetime() const { return lifetime_; }
  // Pushes the value onto `L` (a thread of the same state).
  void Push(lua_State* L) const { lua_rawgeti(L, LUA_REGISTRYINDEX, ref_); }

 private:
  lua_State* state_;
  int ref_;
  StateLifetime lifetime_;
};

}  // namespace engine::lua
