#include "engine/lua/binding/stack_classes.h"

namespace engine::lua {

void RaiseClassError(lua_State* L, int index, const std::type_info& type) {
  lua_pushstring(L, ClassNameOf(L, type).c_str());
  luaL_typeerror(L, index, lua_tostring(L, -1));
  __builtin_unreachable();
}

}  // namespace engine::lua
