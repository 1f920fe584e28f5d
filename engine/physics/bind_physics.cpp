#include "engine/physics/bind_physics.h"

#include <optional>
#include <string>
#include <vector>

#include "engine/core/layer_mask.h"
#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/binder.h"
#include "engine/physics/physics.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/terrain.h"

namespace engine {

namespace {

void BindLayers(lua::Binder& binder) {
  binder.Class<LayerMask>("Engine.LayerMask")
      .StaticMethod("NameToLayer", &LayerMask::NameToLayer)
      .StaticMethod("LayerToName", &LayerMask::LayerToName)
      .StaticMethod("GetMask", &LayerMask::GetMask)
      .StaticMethod("GetMask", [](const std::string& name) { return LayerMask::GetMask({name}); })
      .StaticProperty("DefaultRaycastLayers", [] { return LayerMask::kDefaultRaycastLayers; })
      .StaticProperty("AllLayers", [] { return LayerMask::kAllLayers; });
}

void BindColliders(lua::Binder& binder) {
  binder.Class<Collider, Component>("Engine.Collider")
      .Property("Enabled", &Collider::Enabled, &Collider::SetEnabled);
  binder.Class<BoxCollider, Collider>("Engine.BoxCollider")
      .Property("Center", &BoxCollider::Center, &BoxCollider::SetCenter)
      .Property("Size", &BoxCollider::Size, &BoxCollider::SetSize);
  binder.Class<SphereCollider, Collider>("Engine.SphereCollider")
      .Property("Center", &SphereCollider::Center, &SphereCollider::SetCenter)
      .Property("Radius", &SphereCollider::Radius, &SphereCollider::SetRadius);
  binder.Class<PlaneCollider, Collider>("Engine.PlaneCollider")
      .Property("Center", &PlaneCollider::Center, &PlaneCollider::SetCenter)
      .Property("Size", &PlaneCollider::Size, &PlaneCollider::SetSize);
  binder.Class<TerrainCollider, Collider>("Engine.TerrainCollider");
}

void BindRaycasts(lua::Binder& binder) {
  binder.ValueClass<RaycastHit>("Engine.RaycastHit")
      .Property("point", &RaycastHit::point)
      .Property("normal", &RaycastHit::normal)
      .Property("distance", &RaycastHit::distance)
      .Property("collider", [](const RaycastHit& hit) { return hit.collider; });
  // The hit, or nil.
  binder.Class<Physics>("Engine.Physics")
      .StaticMethod("Raycast", [](const Ray& ray, std::optional<float> maxDistance,
                                  std::optional<int> layerMask) {
        return Physics::Raycast(ray, maxDistance.value_or(Physics::kInfinity),
                                layerMask.value_or(LayerMask::kDefaultRaycastLayers));
      });
}

void BindPhysicsTypes(lua_State* L) {
  lua::Binder binder(L);
  BindLayers(binder);
  BindColliders(binder);
  BindRaycasts(binder);
}

}  // namespace

void AddPhysicsLuaBindings(lua::LuaBindings& bindings) {
  lua::AddEngineLuaBindings(bindings);
  bindings.Add("Engine.Physics", BindPhysicsTypes);
}

}  // namespace engine
