/*
 * Publishes ObjectExtend's helpers twice over: as static functions on their own class, and, for
 * DrawCircle, as a method on Engine.SceneObject, so scripts can write either form with the same
 * C++ function behind both.
 */
#include "engine/core/scene_object.h"
#include "engine/lua/binding/binder.h"
#include "shell/luahost/object_extend.h"

namespace Common::Extend {

void BindObjectExtend(lua_State* L) {
  using E = ObjectExtend;
  engine::lua::Binder binder(L);
  binder.Class<E>("Common.Extend.ObjectExtend")
      .StaticMethod("IsNull", [](const engine::Ref<engine::Object>& obj) { return E::IsNull(obj); })
      .StaticMethod("DrawCircle", &E::DrawCircle);
  // go:DrawCircle(radius, segments, color); x:IsNull() is every engine handle's own.
  binder.Class<engine::SceneObject, engine::Object>("Engine.SceneObject")
      .Method("DrawCircle", &E::DrawCircle);
}

}  // namespace Common::Extend
