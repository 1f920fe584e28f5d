#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/lua/modules/rapidjson_module.h"

namespace {

// Whatever decodes must encode, and its sorted text must come back unchanged from another
// decode and encode: floats, integers, strings and nesting all survive the trip.
constexpr char kCheck[] = R"(
  local rapidjson, text = ...
  local value, failure = rapidjson.decode(text)
  if failure then return end
  assert(rapidjson.encode(value, {pretty = true}))
  local sorted = assert(rapidjson.encode(value, {sort_keys = true}))
  -- A decoded value may itself be false, so only the error tells a failure.
  local again, error = rapidjson.decode(sorted)
  assert(error == nil, error)
  assert(rapidjson.encode(again, {sort_keys = true}) == sorted, 'sorted text changed')
)";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, kCheck) != LUA_OK) std::abort();
  luaL_requiref(L, "rapidjson", engine::lua::OpenRapidJson, 0);
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_close(L);
  return 0;
}
