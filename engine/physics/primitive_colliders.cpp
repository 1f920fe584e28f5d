/*
 * Finds where a ray enters a box, a sphere or a flat rectangle. Boxes and planes are tested in the
 * object's local space, where they are aligned with the axes; the sphere is tested in world space,
 * since uneven scale would make it an ellipsoid in a local test. None of the three looks at
 * maxDistance, so the caller has to apply the limit.
 */
#include "engine/physics/primitive_colliders.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/transform.h"

namespace engine {

namespace {

// Slab test against an axis-aligned box; the entry distance and the face crossed there. A ray
// from inside has no entry.
std::optional<Collider::ShapeHit> EnterBox(Vector3 origin, Vector3 direction, Vector3 min,
                                           Vector3 max);

}  // namespace

void BoxCollider::Fields(FieldSink& sink) {
  // The base class's fields go first, then the shape's own under the names the sink receives.
  Collider::Fields(sink);
  sink("center", center_);
  sink("size", size_);
}

std::optional<Collider::ShapeHit> BoxCollider::Intersect(const Ray& ray, float) const {
  const Vector3 half = size_ * 0.5f;
  return IntersectInLocalSpace(ray, [&](Vector3 origin, Vector3 direction) {
    return EnterBox(origin, direction, center_ - half, center_ + half);
  });
}

void SphereCollider::Fields(FieldSink& sink) {
  Collider::Fields(sink);
  sink("center", center_);
  sink("radius", radius_);
}

std::optional<Collider::ShapeHit> SphereCollider::Intersect(const Ray& ray, float) const {
  const Vector3 scale = GetTransform().LossyScale();
  const float radius =
      radius_ * std::max({std::abs(scale.x), std::abs(scale.y), std::abs(scale.z)});
  const Vector3 centre = GetTransform().TransformPoint(center_);
  const Vector3 offset = ray.origin - centre;
  // With a unit direction, the distance t to the surface solves t * t + 2 * b * t + c = 0. For a
  // centre 10 ahead and a radius of 3, c = 100 - 9 = 91, b = -10 and the discriminant is 9, so the
  // distance is 10 - 3 = 7.
  const float c = offset.SqrMagnitude() - radius * radius;
  if (c <= 0.0f) return std::nullopt;  // starts inside
  const float b = Vector3::Dot(offset, ray.direction);
  const float discriminant = b * b - c;
  // From outside, a positive b means the ray moves away from the centre; a negative discriminant
  // means its line passes the sphere by.
  if (b > 0.0f || discriminant < 0.0f) return std::nullopt;
  // The smaller root is the entry; the larger one would be the exit.
  const float distance = -b - std::sqrt(discriminant);
  return ShapeHit{distance, (ray.GetPoint(distance) - centre).Normalized()};
}

void PlaneCollider::Fields(FieldSink& sink) {
  Collider::Fields(sink);
  sink("center", center_);
  sink("size", size_);
}

std::optional<Collider::ShapeHit> PlaneCollider::Intersect(const Ray& ray, float) const {
  return IntersectInLocalSpace(ray,
                               [&](Vector3 origin, Vector3 direction) -> std::optional<ShapeHit> {
                                 // Lets only falling rays from the plane's height or above
                                 // through, which also rules out a division by zero and a negative
                                 // distance below.
                                 if (direction.y >= 0.0f || origin.y < center_.y)
                                   return std::nullopt;
                                 const float distance = (center_.y - origin.y) / direction.y;
                                 const Vector3 at = origin + direction * distance;
                                 // The size is a Vector2, so its y is the extent along local z.
                                 if (std::abs(at.x - center_.x) > size_.x * 0.5f ||
                                     std::abs(at.z - center_.z) > size_.y * 0.5f) {
                                   return std::nullopt;
                                 }
                                 return ShapeHit{distance, Vector3::up};
                               });
}

namespace {

std::optional<Collider::ShapeHit> EnterBox(Vector3 origin, Vector3 direction, Vector3 min,
                                           Vector3 max) {
  float enter = -std::numeric_limits<float>::infinity();
  float exit = std::numeric_limits<float>::infinity();
  Vector3 normal;
  for (int axis = 0; axis < 3; ++axis) {
    // A ray parallel to this pair of faces is either outside them for its whole length or not
    // limited by them; dividing by zero would decide neither.
    if (direction[axis] == 0.0f) {
      if (origin[axis] < min[axis] || origin[axis] > max[axis]) return std::nullopt;
      continue;
    }
    float near = (min[axis] - origin[axis]) / direction[axis];
    float far = (max[axis] - origin[axis]) / direction[axis];
    if (near > far) std::swap(near, far);
    // The last pair of faces to be entered gives the hit. The comparison is strict, so on an edge
    // or corner the earlier axis keeps the normal, which points against the ray.
    if (near > enter) {
      enter = near;
      normal = Vector3::zero;
      normal[axis] = direction[axis] > 0.0f ? -1.0f : 1.0f;
    }
    exit = std::min(exit, far);
  }
  // A negative entry means the box is behind the origin or around it. An entry after the exit
  // means the ray left one pair of faces before it reached another.
  if (enter < 0.0f || enter > exit) return std::nullopt;
  return Collider::ShapeHit{enter, normal};
}

}  // namespace

}  // namespace engine
