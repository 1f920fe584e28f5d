#pragma once

#include <lua.hpp>

namespace engine::lua {

// Opens the "rapidjson" module and returns its table: decode, encode, load, dump, null, object
// and array. Meant for package.preload["rapidjson"].
//
// Tables encode as arrays when marked with rapidjson.array() (elements 1..#t, holes as null) or
// when their keys are exactly 1..n; otherwise, and always when marked with rapidjson.object(),
// as objects. Object keys are the table's string keys plus its integer keys in decimal; keys
// of other types are skipped. Decoding gives arrays the array mark and objects none.
int OpenRapidJson(lua_State* L);

}  // namespace engine::lua
