#include "engine/lua/binding/bind_engine.h"

#include <memory>

#include "engine/lua/binding/binder.h"
#include "engine/lua/binding/namespace_table.h"
#include "engine/lua/binding/object_handle.h"
#include "engine/lua/binding/shared_text_map.h"

namespace engine::lua {

namespace {

void BindIsNull(lua_State* L) {
  PushNamespace(L, "Engine");
  lua_pushcfunction(L, IsNullFunction);
  lua_setfield(L, -2, "IsNull");
  lua_pop(L, 1);
}

// Lua tables have no order; a map made here keeps its insertion order wherever it goes.
void BindTextMap(lua_State* L) {
  Binder(L).Function("Engine.TextMap.New", [] { return std::make_shared<TextMap>(); });
}

}  // namespace

void AddEngineLuaBindings(LuaBindings& bindings) {
  bindings.Add("Engine.Math", BindMathTypes);
  bindings.Add("Engine.Scene", BindSceneTypes);
  bindings.Add("Engine.World", BindWorldStatics);
  bindings.Add("Engine.IsNull", BindIsNull);
  bindings.Add("Engine.TextMap", BindTextMap);
}

}  // namespace engine::lua
