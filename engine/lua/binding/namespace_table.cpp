#include "engine/lua/binding/namespace_table.h"

namespace engine::lua {

namespace {

// Replaces the table on top with its field `name`, made when missing. Raw access, so class
// tables' static-property metamethods are not involved.
void EnterChild(lua_State* L, std::string_view name) {
  lua_pushlstring(L, name.data(), name.size());
  if (lua_rawget(L, -2) != LUA_TTABLE) {
    lua_pop(L, 1);
    lua_newtable(L);
    lua_pushlstring(L, name.data(), name.size());
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);
  }
  lua_remove(L, -2);
}

}  // namespace

void PushNamespace(lua_State* L, std::string_view path) {
  lua_pushglobaltable(L);
  EnterChild(L, kRootTable);
  while (!path.empty()) {
    std::size_t dot = path.find('.');
    EnterChild(L, path.substr(0, dot));
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
}

std::string_view PushParentNamespace(lua_State* L, std::string_view path) {
  std::size_t dot = path.rfind('.');
  if (dot == std::string_view::npos) {
    PushNamespace(L, {});
    return path;
  }
  PushNamespace(L, path.substr(0, dot));
  return path.substr(dot + 1);
}

}  // namespace engine::lua
