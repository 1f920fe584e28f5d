#pragma once

#include "engine/math/vector.h"

namespace engine {

struct Ray {
  Vector3 origin;
  Vector3 direction = Vector3::forward;

  constexpr Ray() = default;
  // direction is normalised so distances along the ray are world distances.
  Ray(Vector3 origin, Vector3 direction) : origin(origin), direction(direction.Normalized()) {}

  Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

}  // namespace engine
