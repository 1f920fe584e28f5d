#include "engine/lua/modules/rapidjson_markers.h"

#include <string_view>

namespace engine::lua {
namespace {

// Registry keys of the shared marker metatables (object, array); only their addresses matter.
constexpr char kMetatableKeys[2] = {};

}  // namespace

std::string TooDeepMessage(int limit) {
  return "nesting deeper than " + std::to_string(limit) + " levels";
}

int JsonNull(lua_State*) { return 0; }

bool IsJsonNull(lua_State* L, int index) { return lua_tocfunction(L, index) == JsonNull; }

const char* MarkName(JsonMark mark) { return mark == JsonMark::kArray ? "array" : "object"; }

void PushMarkerMetatable(lua_State* L, JsonMark mark) {
  const void* key = &kMetatableKeys[mark == JsonMark::kArray ? 1 : 0];
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TNIL) return;
  lua_pop(L, 1);
  lua_createtable(L, 0, 1);
  lua_pushstring(L, MarkName(mark));
  lua_setfield(L, -2, "__jsontype");
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, key);
}

bool IsMarkerMetatable(lua_State* L, int index) {
  index = lua_absindex(L, index);
  for (JsonMark mark : {JsonMark::kObject, JsonMark::kArray}) {
    PushMarkerMetatable(L, mark);
    const bool same = lua_rawequal(L, index, -1);
    lua_pop(L, 1);
    if (same) return true;
  }
  return false;
}

JsonMark MarkOf(lua_State* L, int index) {
  if (luaL_getmetafield(L, index, "__jsontype") == LUA_TNIL) return JsonMark::kNone;
  JsonMark mark = JsonMark::kNone;
  if (lua_type(L, -1) == LUA_TSTRING) {
    const std::string_view name = lua_tostring(L, -1);
    if (name == "array") mark = JsonMark::kArray;
    if (name == "object") mark = JsonMark::kObject;
  }
  lua_pop(L, 1);
  return mark;
}

}  // namespace engine::lua
