#pragma once

#include <cstddef>
#include <lua.hpp>
#include <string>
#include <string_view>

#include "engine/lua/modules/sproto_schema.h"

// Between Lua tables and sproto messages. Field values are read by name (through __index) and
// absent ones are left out; an array field holds a sequence, for an indexed map (`*T(key)`) any
// table whose values are the element structs, and for a key-value map (`*T()`) a table of keys
// to values; maps are walked as pairs walks them. Values are taken weakly, as Lua converts
// them: a string field takes the text of a number or of a value with __tostring, an integer
// field takes a float truncated toward zero (a fixed-point one rounds to its scale), a boolean
// field takes any value's truth. Failures throw SprotoError.
namespace engine::lua {

// How deeply structs may nest, in either direction: a message is outside input and a table may
// refer to itself.
inline constexpr int kSprotoMaxDepth = 64;

std::string EncodeSproto(lua_State* L, const SprotoSchema& schema, const SprotoType& type,
                         int index);
// Fills the table on top of the stack; returns how many bytes the message took.
std::size_t DecodeSproto(lua_State* L, const SprotoSchema& schema, const SprotoType& type,
                         std::string_view bytes);
// Pushes a table with every field's zero value (0, 0.0, false, "" and {} for arrays); struct
// fields are left out, as a type may contain itself.
void PushSprotoDefault(lua_State* L, const SprotoType& type);

}  // namespace engine::lua
