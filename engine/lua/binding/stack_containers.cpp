#include "engine/lua/binding/stack_containers.h"

#include "engine/lua/binding/object_handle.h"

namespace engine::lua {

void RaiseElementError(lua_State* L, int index, lua_Integer element) {
  lua_pushstring(L, TypeNameAt(L, -1).c_str());
  luaL_argerror(
      L, index,
      lua_pushfstring(L, "element %I has the wrong type (%s)", element, lua_tostring(L, -1)));
  __builtin_unreachable();
}

}  // namespace engine::lua
