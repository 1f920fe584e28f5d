#pragma once

#include "engine/core/ref.h"
#include "engine/math/color.h"

struct lua_State;

namespace engine {
class Component;
class Object;
class Renderer;
class SceneObject;
class Transform;
}  // namespace engine

namespace Common::Extend {

// Null tests and circle drawing for engine objects, written for Lua above all. IsNull is true
// for nothing and for a destroyed object, which a plain identity test still sees as live.
class ObjectExtend {
 public:
  static constexpr const char* kCircleMaterialPath = "Assets/Res/Material/Unlit_Color.mat";
  static constexpr float kCircleWidth = 0.05f;

  static bool IsNull(const engine::Ref<engine::Object>& obj);
  static bool IsNull(const engine::Ref<engine::Transform>& trs);
  static bool IsNull(const engine::Ref<engine::Component>& component);
  // Logs "IsNull method called for Renderer" first.
  static bool IsNull(const engine::Ref<engine::Renderer>& renderer);

  // A flat outline of segments + 1 local points on the object's line renderer (added when it has
  // none). The points and the colour are written when the requested material copy arrives;
  // nothing happens then when the renderer is gone by that time.
  static void DrawCircle(engine::SceneObject& go, float radius, int segments, engine::Color color);
};

void BindObjectExtend(lua_State* L);

}  // namespace Common::Extend
