#include "engine/lua/modules/rapidjson_module.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "engine/core/file_io.h"
#include "engine/lua/lua_runtime.h"
#include "engine/lua/modules/rapidjson_decoder.h"
#include "engine/lua/modules/rapidjson_encoder.h"
#include "engine/lua/modules/rapidjson_markers.h"

namespace engine::lua {
namespace {

int PushFailure(lua_State* L, const Error& error) {
  lua_pushnil(L);
  lua_pushlstring(L, error.message.data(), error.message.size());
  return 2;
}

// The path argument, whole: the file operations refuse a NUL inside it rather than cut it short.
std::string_view CheckPath(lua_State* L, int index) {
  std::size_t length = 0;
  const char* path = luaL_checklstring(L, index, &length);
  return {path, length};
}

bool FlagOption(lua_State* L, int index, const char* name) {
  lua_getfield(L, index, name);
  const bool set = lua_toboolean(L, -1);
  lua_pop(L, 1);
  return set;
}

// A deeper limit than our own would only let a deep table exhaust the native stack.
int DepthOption(lua_State* L, int index) {
  if (lua_getfield(L, index, "max_depth") == LUA_TNIL) {
    lua_pop(L, 1);
    return kMaxJsonDepth;
  }
  int isInteger = 0;
  const lua_Integer depth = lua_tointegerx(L, -1, &isInteger);
  if (!isInteger) luaL_argerror(L, index, "max_depth must be an integer");
  lua_pop(L, 1);
  return static_cast<int>(std::clamp<lua_Integer>(depth, 0, kMaxJsonDepth));
}

EncodeOptions CheckOptions(lua_State* L, int index) {
  EncodeOptions options;
  if (lua_isnoneornil(L, index)) return options;
  luaL_checktype(L, index, LUA_TTABLE);
  options.pretty = FlagOption(L, index, "pretty");
  options.sortKeys = FlagOption(L, index, "sort_keys");
  options.emptyTableAsArray = FlagOption(L, index, "empty_table_as_array");
  options.maxDepth = DepthOption(L, index);
  return options;
}

// The message whole, NUL bytes included, which luaL_error's format would cut.
[[noreturn]] void Raise(lua_State* L, const Error& error) {
  lua_pushlstring(L, error.message.data(), error.message.size());
  lua_error(L);
  std::abort();
}

// A value that cannot be written is the caller's fault, raised rather than returned.
std::string CheckEncoded(lua_State* L, int index, const EncodeOptions& options) {
  Expected<std::string> json = EncodeJson(L, index, options);
  if (!json) Raise(L, json.error());
  return std::move(*json);
}

int Decode(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  if (Status decoded = DecodeJson(L, std::string_view(text, length)); !decoded) {
    return PushFailure(L, decoded.error());
  }
  return 1;
}

int Encode(lua_State* L) {
  luaL_checkany(L, 1);
  const std::string json = CheckEncoded(L, 1, CheckOptions(L, 2));
  lua_pushlstring(L, json.data(), json.size());
  return 1;
}

// A file that cannot be read raises; one that is not JSON gives nil and the reason.
int Load(lua_State* L) {
  const Expected<std::string> text = ReadWholeFile(std::string(CheckPath(L, 1)));
  if (!text) Raise(L, text.error());
  if (Status decoded = DecodeJson(L, *text, JsonEncoding::kDetect); !decoded) {
    return PushFailure(L, decoded.error());
  }
  return 1;
}

int PushDumpFailure(lua_State* L, const Error& error) {
  lua_pushboolean(L, false);
  lua_pushlstring(L, error.message.data(), error.message.size());
  return 2;
}

// Encodes as encode does; a file that cannot be written gives false and the reason. The file
// is replaced whole, so a failed dump leaves the old one.
int Dump(lua_State* L) {
  luaL_checkany(L, 1);
  const std::string path(CheckPath(L, 2));
  const std::string json = CheckEncoded(L, 1, CheckOptions(L, 3));
  if (Status written = WriteFileReplacing(path, json); !written) {
    return PushDumpFailure(L, written.error());
  }
  lua_pushboolean(L, true);
  return 1;
}

// Marks the table (a new one when none is given) and returns it. A table without a metatable
// or with a shared marker gets the shared marker, so re-marking one decoded array leaves the
// others alone; a table with a metatable of its own gets __jsontype set in it.
int Mark(lua_State* L, JsonMark mark) {
  if (lua_isnoneornil(L, 1)) {
    lua_settop(L, 0);
    lua_newtable(L);
  }
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 1);
  if (lua_getmetatable(L, 1) && !IsMarkerMetatable(L, 2)) {
    lua_pushstring(L, MarkName(mark));
    lua_setfield(L, 2, "__jsontype");
  } else {
    PushMarkerMetatable(L, mark);
    lua_setmetatable(L, 1);
  }
  lua_settop(L, 1);
  return 1;
}

int MarkObject(lua_State* L) { return Mark(L, JsonMark::kObject); }
int MarkArray(lua_State* L) { return Mark(L, JsonMark::kArray); }

}  // namespace

int OpenRapidJson(lua_State* L) {
  const luaL_Reg functions[] = {
      {"decode", Protected<Decode>},
      {"encode", Protected<Encode>},
      {"load", Protected<Load>},
      {"dump", Protected<Dump>},
      {"object", MarkObject},
      {"array", MarkArray},
      {nullptr, nullptr},
  };
  luaL_newlib(L, functions);
  lua_pushcfunction(L, JsonNull);
  lua_setfield(L, -2, "null");
  return 1;
}

}  // namespace engine::lua
