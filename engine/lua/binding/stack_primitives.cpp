#include "engine/lua/binding/stack_primitives.h"

namespace engine::lua {

void RaiseIntegerRange(lua_State* L, int index, lua_Integer value) {
  luaL_argerror(L, index, lua_pushfstring(L, "integer %I out of range", value));
  __builtin_unreachable();
}

lua_Integer CheckInteger(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TNUMBER) luaL_typeerror(L, index, "number");
  int isInteger = 0;
  lua_Integer value = lua_tointegerx(L, index, &isInteger);
  if (!isInteger) luaL_argerror(L, index, "number has no integer representation");
  return value;
}

bool IsInteger(lua_State* L, int index) {
  int isInteger = 0;
  if (lua_type(L, index) == LUA_TNUMBER) lua_tointegerx(L, index, &isInteger);
  return isInteger;
}

std::string_view CheckStringView(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TSTRING) luaL_typeerror(L, index, "string");
  std::size_t length = 0;
  const char* text = lua_tolstring(L, index, &length);
  return {text, length};
}

}  // namespace engine::lua
