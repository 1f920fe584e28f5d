#pragma once

#include "engine/core/ref.h"
#include "engine/math/vector.h"

namespace engine {

class Collider;

// Where a ray met a collider: the point and surface normal in world space, and the world
// distance from the ray's origin.
struct RaycastHit {
  Vector3 point;
  Vector3 normal;
  float distance = 0.0f;
  Ref<Collider> collider;
};

}  // namespace engine
