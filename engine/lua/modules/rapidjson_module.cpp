#include "engine/lua/modules/rapidjson_module.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "engine/lua/lua_runtime.h"
#include "engine/lua/modules/rapidjson_decoder.h"
#include "engine/lua/modules/rapidjson_encoder.h"
#include "engine/lua/modules/rapidjson_markers.h"

namespace engine::lua {
namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

int PushFailure(lua_State* L, const std::string& message) {
  lua_pushnil(L);
  lua_pushlstring(L, message.data(), message.size());
  return 2;
}

std::string SystemError(std::string_view what, const std::string& path) {
  return std::string(what) + " " + path + ": " + std::strerror(errno);
}

// The path argument; a NUL inside it would silently name another file.
const char* CheckPath(lua_State* L, int index, std::string& error) {
  std::size_t length = 0;
  const char* path = luaL_checklstring(L, index, &length);
  if (std::strlen(path) == length) return path;
  error = "path contains a NUL byte";
  return nullptr;
}

bool ReadFile(const std::string& path, std::string& text, std::string& error) {
  const File file(std::fopen(path.c_str(), "rb"), std::fclose);
  if (!file) {
    error = SystemError("cannot open", path);
    return false;
  }
  char chunk[16384];
  std::size_t count = 0;
  while ((count = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) text.append(chunk, count);
  if (std::ferror(file.get())) {
    error = SystemError("cannot read", path);
    return false;
  }
  return true;
}

bool WriteFile(const std::string& path, const std::string& text, std::string& error) {
  File file(std::fopen(path.c_str(), "wb"), std::fclose);
  if (!file) {
    error = SystemError("cannot open", path);
    return false;
  }
  const bool written = std::fwrite(text.data(), 1, text.size(), file.get()) == text.size();
  // Closing flushes, so it is where a full disk shows.
  if (std::fclose(file.release()) != 0 || !written) {
    error = SystemError("cannot write", path);
    return false;
  }
  return true;
}

EncodeOptions CheckOptions(lua_State* L, int index) {
  EncodeOptions options;
  if (lua_isnoneornil(L, index)) return options;
  luaL_checktype(L, index, LUA_TTABLE);
  lua_getfield(L, index, "pretty");
  options.pretty = lua_toboolean(L, -1);
  lua_getfield(L, index, "sort_keys");
  options.sortKeys = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return options;
}

int Decode(lua_State* L) {
  std::size_t length = 0;
  const char* text = luaL_checklstring(L, 1, &length);
  std::string error;
  if (!DecodeJson(L, std::string_view(text, length), error)) return PushFailure(L, error);
  return 1;
}

int Encode(lua_State* L) {
  luaL_checkany(L, 1);
  const EncodeOptions options = CheckOptions(L, 2);
  std::string json;
  std::string error;
  if (!EncodeJson(L, 1, options, json, error)) return PushFailure(L, error);
  lua_pushlstring(L, json.data(), json.size());
  return 1;
}

int Load(lua_State* L) {
  std::string error;
  const char* path = CheckPath(L, 1, error);
  std::string text;
  if (path == nullptr || !ReadFile(path, text, error) || !DecodeJson(L, text, error)) {
    return PushFailure(L, error);
  }
  return 1;
}

int Dump(lua_State* L) {
  luaL_checkany(L, 1);
  std::string error;
  const char* path = CheckPath(L, 2, error);
  const EncodeOptions options = CheckOptions(L, 3);
  std::string json;
  if (path == nullptr || !EncodeJson(L, 1, options, json, error) || !WriteFile(path, json, error)) {
    lua_pushboolean(L, false);
    lua_pushlstring(L, error.data(), error.size());
    return 2;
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
