/*
 * Registers the four concrete collider types with a component factory; a further collider type
 * needs its own line here.
 */
#include "engine/physics/physics_components.h"

#include "engine/core/component_factory.h"
#include "engine/physics/primitive_colliders.h"
#include "engine/physics/terrain.h"

namespace engine {

void RegisterPhysicsComponents(ComponentFactory& factory) {
  factory.Register<BoxCollider>();
  factory.Register<SphereCollider>();
  factory.Register<PlaneCollider>();
  factory.Register<TerrainCollider>();
}

}  // namespace engine
