#pragma once

#include <limits>
#include <optional>
#include <vector>

#include "engine/core/layer_mask.h"
#include "engine/core/ref.h"
#include "engine/math/ray.h"
#include "engine/physics/raycast_hit.h"

namespace engine {

class Collider;

// The colliders of one World, in the order they were created (a World service).
class ColliderRegistry {
 public:
  void Add(Collider& collider);
  void Remove(Collider& collider);
  // The live colliders that take part: enabled, on objects active in the hierarchy.
  std::vector<Ref<Collider>> Active() const;

 private:
  std::vector<Ref<Collider>> colliders_;
};

// Queries against the current World's colliders.
struct Physics {
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  // The nearest hit within maxDistance among the colliders whose layer is in layerMask; on equal
  // distances the collider created first.
  static std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance = kInfinity,
                                           int layerMask = LayerMask::kDefaultRaycastLayers);
};

}  // namespace engine
