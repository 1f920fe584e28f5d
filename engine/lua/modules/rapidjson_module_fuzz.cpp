#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/lua/modules/rapidjson_decoder.h"
#include "engine/lua/modules/rapidjson_module.h"

namespace {

// Whatever decodes must encode, and its sorted text must come back unchanged from another
// decode and encode: floats, integers, strings and nesting all survive the trip. The same bytes
// read as a file, in whatever Unicode encoding they seem to be, must decode or fail cleanly.
constexpr char kCheck[] = R"(
  local rapidjson, decode_detected, text = ...
  if select('#', decode_detected(text)) == 1 then
    assert(rapidjson.encode((decode_detected(text))))
  end
  local value, failure = rapidjson.decode(text)
  if failure then return end
  assert(rapidjson.encode(value, {pretty = true}))
  local sorted = assert(rapidjson.encode(value, {sort_keys = true}))
  -- A decoded value may itself be false, so only the error tells a failure.
  local again, error = rapidjson.decode(sorted)
  assert(error == nil, error)
  assert(rapidjson.encode(again, {sort_keys = true}) == sorted, 'sorted text changed')
)";

// The value, or nothing when the text does not decode.
int DecodeDetected(lua_State* L) {
  std::size_t size = 0;
  const char* text = luaL_checklstring(L, 1, &size);
  return engine::lua::DecodeJson(L, {text, size}, engine::lua::JsonEncoding::kDetect) ? 1 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_loadstring(L, kCheck) != LUA_OK) std::abort();
  luaL_requiref(L, "rapidjson", engine::lua::OpenRapidJson, 0);
  lua_pushcfunction(L, DecodeDetected);
  lua_pushlstring(L, reinterpret_cast<const char*>(data), size);
  if (lua_pcall(L, 3, 0, 0) != LUA_OK) {
    std::fprintf(stderr, "%s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_close(L);
  return 0;
}
