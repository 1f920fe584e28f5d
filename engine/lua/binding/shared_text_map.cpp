#include "engine/lua/binding/shared_text_map.h"

#include <new>
#include <optional>
#include <string_view>

#include "engine/lua/binding/stack_primitives.h"

namespace engine::lua {

namespace {

constexpr const char* kMetatableName = "TextMap";

SharedTextMap* ToHolder(lua_State* L, int index) {
  return static_cast<SharedTextMap*>(luaL_testudata(L, index, kMetatableName));
}

// The map of the userdata a metamethod was called on.
TextMap& SelfMap(lua_State* L) {
  auto* holder = static_cast<SharedTextMap*>(luaL_checkudata(L, 1, kMetatableName));
  if (!*holder) luaL_error(L, "text map used after it was released");
  return **holder;
}

void PushText(lua_State* L, const std::string& text) {
  lua_pushlstring(L, text.data(), text.size());
}

// A text, or a number as Lua writes it; none for any other value.
std::optional<std::string> ValueText(lua_State* L, int index) {
  int type = lua_type(L, index);
  if (type != LUA_TSTRING && type != LUA_TNUMBER) return std::nullopt;
  // Converted on a copy: lua_tolstring turns a number into a string in place, which would
  // confuse lua_next when the number is a key being traversed.
  lua_pushvalue(L, index);
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string value(text, length);
  lua_pop(L, 1);
  return value;
}

int Index(lua_State* L) {
  TextMap& map = SelfMap(L);
  if (lua_type(L, 2) != LUA_TSTRING) {
    lua_pushnil(L);
    return 1;
  }
  auto found = map.find(std::string(CheckStringView(L, 2)));
  if (found == map.end()) {
    lua_pushnil(L);
  } else {
    PushText(L, found->second);
  }
  return 1;
}

int NewIndex(lua_State* L) {
  TextMap& map = SelfMap(L);
  std::string key(CheckStringView(L, 2));
  if (lua_isnil(L, 3)) {
    map.erase(key);
    return 0;
  }
  std::optional<std::string> value = ValueText(L, 3);
  if (!value) luaL_typeerror(L, 3, "string, number or nil");
  map.insert_or_assign(std::move(key), std::move(*value));
  return 0;
}

int Length(lua_State* L) {
  lua_pushinteger(L, static_cast<lua_Integer>(SelfMap(L).size()));
  return 1;
}

// The iterator of pairs: the entry after the key the loop saw last. Upvalue 1 is the position
// of that entry, for when the loop body removed it: the entry that moved into its place is next.
int NextEntry(lua_State* L) {
  TextMap& map = SelfMap(L);
  auto next = static_cast<std::size_t>(lua_tointeger(L, lua_upvalueindex(1)));
  if (lua_isnil(L, 2)) {
    next = 0;
  } else if (auto found = map.find(std::string(CheckStringView(L, 2))); found != map.end()) {
    next = static_cast<std::size_t>(found - map.begin()) + 1;
  }
  if (next >= map.size()) {
    lua_pushnil(L);
    return 1;
  }
  lua_pushinteger(L, static_cast<lua_Integer>(next));
  lua_replace(L, lua_upvalueindex(1));
  const auto& [key, value] = *map.nth(next);
  PushText(L, key);
  PushText(L, value);
  return 2;
}

int Pairs(lua_State* L) {
  SelfMap(L);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, NextEntry, 1);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

int ToString(lua_State* L) {
  lua_pushfstring(L, "TextMap (%I entries)", static_cast<lua_Integer>(SelfMap(L).size()));
  return 1;
}

int Equal(lua_State* L) {
  SharedTextMap* left = ToHolder(L, 1);
  SharedTextMap* right = ToHolder(L, 2);
  lua_pushboolean(L, left && right && *left && *left == *right);
  return 1;
}

// Reset rather than destroyed: another finalizer may still reach the userdata, and then finds
// it released.
int Collect(lua_State* L) {
  if (SharedTextMap* holder = ToHolder(L, 1)) holder->reset();
  return 0;
}

constexpr luaL_Reg kMetamethods[] = {
    {"__index", Index},       {"__newindex", NewIndex}, {"__len", Length}, {"__pairs", Pairs},
    {"__tostring", ToString}, {"__eq", Equal},          {"__gc", Collect}, {nullptr, nullptr},
};

// With the key at -2 and the value at -1, as lua_next leaves them.
bool IsTextEntry(lua_State* L) {
  int valueType = lua_type(L, -1);
  return lua_type(L, -2) == LUA_TSTRING && (valueType == LUA_TSTRING || valueType == LUA_TNUMBER);
}

[[noreturn]] void RaiseEntryError(lua_State* L, int index) {
  if (lua_type(L, -2) != LUA_TSTRING) {
    luaL_argerror(L, index,
                  lua_pushfstring(L, "text map key is a %s, not a string", luaL_typename(L, -2)));
  }
  luaL_argerror(L, index,
                lua_pushfstring(L, "text map value of key '%s' is a %s, not a string or number",
                                lua_tostring(L, -2), luaL_typename(L, -1)));
  __builtin_unreachable();
}

SharedTextMap CopyTable(lua_State* L, int index) {
  auto map = std::make_shared<TextMap>();
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (!IsTextEntry(L)) RaiseEntryError(L, index);
    std::size_t length = 0;
    const char* key = lua_tolstring(L, -2, &length);
    map->insert_or_assign(std::string(key, length), *ValueText(L, -1));
    lua_pop(L, 1);
  }
  return map;
}

bool IsTextTable(lua_State* L, int index) {
  lua_pushnil(L);
  while (lua_next(L, index)) {
    if (!IsTextEntry(L)) {
      lua_pop(L, 2);
      return false;
    }
    lua_pop(L, 1);
  }
  return true;
}

}  // namespace

void PushSharedTextMap(lua_State* L, const SharedTextMap& map) {
  if (!map) {
    lua_pushnil(L);
    return;
  }
  // The metatable first, so that no allocation can fail between the copy and its finalizer.
  if (luaL_newmetatable(L, kMetatableName)) luaL_setfuncs(L, kMetamethods, 0);
  new (lua_newuserdatauv(L, sizeof(SharedTextMap), 0)) SharedTextMap(map);
  lua_insert(L, -2);
  lua_setmetatable(L, -2);
}

SharedTextMap CheckSharedTextMap(lua_State* L, int index) {
  index = lua_absindex(L, index);
  if (SharedTextMap* holder = ToHolder(L, index)) {
    if (!*holder) luaL_argerror(L, index, "text map used after it was released");
    return *holder;
  }
  if (!lua_istable(L, index)) luaL_typeerror(L, index, "TextMap or table");
  return CopyTable(L, index);
}

bool IsSharedTextMap(lua_State* L, int index) {
  index = lua_absindex(L, index);
  if (SharedTextMap* holder = ToHolder(L, index)) return *holder != nullptr;
  return lua_istable(L, index) && IsTextTable(L, index);
}

}  // namespace engine::lua
