#pragma once

#include <lua.hpp>

#include "engine/lua/binding/stack.h"
#include "shell/content/referrer.h"

namespace engine::lua {

// A referrer from Lua, compared as the resource manager compares referrers: nil is none, a
// string its text, a number or a boolean its value (1 and 1.0 alike), an engine object its
// instance whether destroyed or not, a bound shell object (crossing as a pointer) that object,
// and a table or any other userdata its identity, held by a registry reference while the
// referrer lives so that no new value can take its address.
template <>
struct Stack<Common::Utils::Referrer> {
  static Common::Utils::Referrer Check(lua_State* L, int index);
  static bool Is(lua_State*, int) { return true; }
};

}  // namespace engine::lua
