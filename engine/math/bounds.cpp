#include "engine/math/bounds.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {

Bounds FromMinMax(Vector3 lo, Vector3 hi) { return Bounds((lo + hi) * 0.5f, hi - lo); }

}  // namespace

bool Bounds::Contains(Vector3 point) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  return point.x >= lo.x && point.x <= hi.x && point.y >= lo.y && point.y <= hi.y &&
         point.z >= lo.z && point.z <= hi.z;
}

void Bounds::Encapsulate(Vector3 point) {
  *this = FromMinMax(Vector3::Min(min(), point), Vector3::Max(max(), point));
}

void Bounds::Encapsulate(const Bounds& other) {
  Encapsulate(other.min());
  Encapsulate(other.max());
}

void Bounds::Expand(float amount) { extents = extents + Vector3::one * (amount * 0.5f); }

void Bounds::Expand(Vector3 amount) { extents = extents + amount * 0.5f; }

bool Bounds::Intersects(const Bounds& other) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  const Vector3 otherLo = other.min();
  const Vector3 otherHi = other.max();
  return lo.x <= otherHi.x && hi.x >= otherLo.x && lo.y <= otherHi.y && hi.y >= otherLo.y &&
         lo.z <= otherHi.z && hi.z >= otherLo.z;
}

Vector3 Bounds::ClosestPoint(Vector3 point) const {
  return Vector3::Max(min(), Vector3::Min(point, max()));
}

float Bounds::SqrDistance(Vector3 point) const {
  return (ClosestPoint(point) - point).SqrMagnitude();
}

bool Bounds::IntersectRay(const Ray& ray, float* distance) const {
  const Vector3 lo = min();
  const Vector3 hi = max();
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  for (int axis = 0; axis < 3; ++axis) {
    const float origin = ray.origin[axis];
    const float direction = ray.direction[axis];
    if (direction == 0.0f) {
      // Parallel to this slab: the ray is either always or never between its planes.
      if (origin < lo[axis] || origin > hi[axis]) return false;
      continue;
    }
    float t0 = (lo[axis] - origin) / direction;
    float t1 = (hi[axis] - origin) / direction;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    exit = std::min(exit, t1);
    if (enter > exit) return false;
  }
  if (exit < 0.0f) return false;
  if (distance != nullptr) *distance = std::max(enter, 0.0f);
  return true;
}

}  // namespace engine
