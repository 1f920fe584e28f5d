/*
 * Keeps a list of colliders and answers ray casts by testing a filtered copy of it one by one,
 * with no spatial index, so the cost of a cast grows with the number of registered colliders.
 */
#include "engine/physics/physics.h"

#include <algorithm>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/physics/collider.h"

namespace engine {

void ColliderRegistry::Add(Collider& collider) {
  // Drops entries whose reference now compares equal to null. The erase keeps the rest in order,
  // and ties in Raycast depend on that order.
  std::erase(colliders_, nullptr);
  colliders_.emplace_back(&collider);
}

void ColliderRegistry::Remove(Collider& collider) {
  std::erase(colliders_, Ref<Collider>(&collider));
}

std::vector<Ref<Collider>> ColliderRegistry::Active() const {
  std::vector<Ref<Collider>> active;
  for (const auto& collider : colliders_) {
    if (collider != nullptr && collider->IsActiveAndEnabled()) active.push_back(collider);
  }
  return active;
}

std::optional<RaycastHit> Physics::Raycast(const Ray& ray, float maxDistance, int layerMask) {
  std::optional<RaycastHit> nearest;
  for (const auto& collider : World::Current().Service<ColliderRegistry>().Active()) {
    if (!LayerMask::Contains(layerMask, collider->GetSceneObject().Layer())) continue;
    // Once something is hit, later colliders need only be searched up to that distance.
    const float reach = nearest ? nearest->distance : maxDistance;
    auto hit = collider->Raycast(ray, reach);
    if (hit && (!nearest || hit->distance < nearest->distance)) nearest = std::move(hit);
  }
  return nearest;
}

}  // namespace engine
