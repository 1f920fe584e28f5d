// Feeds arbitrary bytes to sproto.core as a message to decode with a fixed schema (and what
// decodes to encode again), as packed bytes to unpack (and the result to decode), and as a
// binary schema to newproto: each must give a result or a Lua error, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/lua/modules/sproto_core.h"
#include "engine/lua/modules/sproto_test_schema.h"

namespace {

constexpr const char* kSchema = R"(
.Item {
  id 0 : integer
  name 1 : binary
  .Inner { flag 0 : boolean  more 1 : *Item }
  inner 2 : Inner
}
.All {
  i 0 : integer
  b 1 : boolean
  s 2 : string
  d 3 : double
  money 4 : integer(3)
  item 5 : Item
  ints 6 : *integer
  bools 7 : *boolean
  strs 8 : *string
  doubles 9 : *double
  moneys 10 : *integer(1)
  items 11 : *Item
  byid 12 : *Item(id)
  byname 13 : *Item(name)
  .Pair { key 0 : string  value 1 : Item }
  pairs 14 : *Pair()
  .Flag { id 0 : integer  on 1 : boolean }
  flags 15 : *Flag()
  far 5000 : integer
}
)";

constexpr const char* kDriver = R"(
local core, schema = require "sproto.core", ...
local all = core.querytype(core.newproto(schema), "All")
return function(bytes)
  local decoded, value = pcall(core.decode, all, bytes)
  if decoded then pcall(core.encode, all, value) end
  local unpacked, plain = pcall(core.unpack, bytes)
  if unpacked then pcall(core.decode, all, plain) end
  local loaded, sp = pcall(core.newproto, bytes)
  if loaded then core.deleteproto(sp) end
end
)";

// The driver function, left on the stack of a state that lives for the whole run.
lua_State* Driver() {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  luaL_getsubtable(L, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(L, engine::lua::OpenSprotoCore);
  lua_setfield(L, -2, "sproto.core");
  lua_pop(L, 1);
  const std::string schema = engine::lua::CompileSprotoText(kSchema);
  luaL_loadstring(L, kDriver);
  lua_pushlstring(L, schema.data(), schema.size());
  lua_call(L, 1, 1);
  return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static lua_State* const L = Driver();
  lua_pushvalue(L, 1);
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  lua_call(L, 1, 0);
  return 0;
}
