#include "engine/lua/binding/bind_engine.h"

#include "engine/lua/binding/namespace_table.h"
#include "engine/lua/binding/object_handle.h"

namespace engine::lua {

void BindEngine(lua_State* L) {
  BindMathTypes(L);
  BindSceneTypes(L);
  BindWorldStatics(L);
  BindContentTypes(L);
  BindWebTypes(L);
  PushNamespace(L, "Engine");
  lua_pushcfunction(L, IsNullFunction);
  lua_setfield(L, -2, "IsNull");
  lua_pop(L, 1);
}

}  // namespace engine::lua
