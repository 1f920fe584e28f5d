#pragma once

#include <lua.hpp>
#include <memory>
#include <string>

#include "engine/core/dictionary.h"
#include "engine/lua/binding/stack_traits.h"

namespace engine::lua {

// An insertion-ordered map of texts that C++ and Lua share: what one side edits, the other sees.
using TextMap = Dictionary<std::string, std::string>;
using SharedTextMap = std::shared_ptr<TextMap>;

// Pushes a userdata that holds `map` itself (nil for a null one). In Lua, map[key] reads an
// entry or nil; map[key] = text (or a number, as its text) replaces an entry in its place or
// appends a new one; map[key] = nil removes it, keeping the order of the rest. #map counts the
// entries, pairs(map) visits them in order, and two userdata are equal when they hold the same
// map.
void PushSharedTextMap(lua_State* L, const SharedTextMap& map);

// The map a pushed userdata holds, or a new map copied from a table of text keys and text or
// number values (in the order of Lua's next); raises an argument error for anything else.
SharedTextMap CheckSharedTextMap(lua_State* L, int index);
bool IsSharedTextMap(lua_State* L, int index);

template <>
struct Stack<SharedTextMap> {
  static void Push(lua_State* L, const SharedTextMap& map) { PushSharedTextMap(L, map); }
  static SharedTextMap Check(lua_State* L, int index) { return CheckSharedTextMap(L, index); }
  static bool Is(lua_State* L, int index) { return IsSharedTextMap(L, index); }
};

}  // namespace engine::lua
