#pragma once

#include <lua.hpp>

namespace engine::lua {

// Opens the "rapidjson" module and returns its table: decode, encode, load, dump, null, object
// and array. Meant for package.preload["rapidjson"].
//
// Tables encode as arrays when marked with rapidjson.array() (elements 1..#t, holes as null),
// when their keys are exactly 1..n, or when empty and unmarked under the option
// empty_table_as_array; otherwise, and always when marked with rapidjson.object(), as objects.
// Object keys are the table's string keys plus its integer keys in decimal; keys of other types
// are skipped. Decoding gives arrays the array mark and objects the object mark, so a decoded
// document encodes back to the same shapes.
//
// encode and dump take the options pretty, sort_keys, empty_table_as_array and max_depth (how
// deeply tables may nest, at most and by default 1000). A value JSON cannot hold, a table that
// contains itself or nesting beyond max_depth raises an error. decode gives nil and the reason
// for malformed text; load raises when the file cannot be read and otherwise decodes it as
// UTF-8, UTF-16 or UTF-32, detected as RapidJSON's automatic input encoding does; dump gives
// false and the reason when the file cannot be written.
int OpenRapidJson(lua_State* L);

}  // namespace engine::lua
