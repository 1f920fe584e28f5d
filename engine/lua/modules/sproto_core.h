#pragma once

#include <lua.hpp>

// Our "sproto.core": the native half of sproto, for package.preload["sproto.core"]. Returns the
// module table with newproto, deleteproto, dumpproto, querytype, encode, decode, pack, unpack,
// protocol, saveproto, loadproto and default. Malformed input raises a Lua error.
//
// A schema object is a userdata; deleteproto (or collection) releases it, and types queried
// from it keep the schema alive. saveproto(sp, slot) and loadproto(slot) share one schema
// between the Lua states of the process. protocol(sp, name_or_tag) returns the tag (or name),
// the request type and the response type, nil where the protocol has none; for "response nil"
// the response is a null light userdata, which encode turns into "" and decode and default into
// nothing. encode(st, t) takes values as sproto_codec.h says (maps walked as pairs walks them,
// values converted weakly); encode(st, nil) encodes a message with no field set.
// decode(st, blob [, size] [, into]) takes a string or a light userdata with its size, fills
// `into` when given, and returns the table and the bytes the message took.
namespace engine::lua {

int OpenSprotoCore(lua_State* L);

}  // namespace engine::lua
