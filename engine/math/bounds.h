#pragma once

#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace engine {

// Axis-aligned box stored as center and half-size; every query treats its faces as inside.
struct Bounds {
  Vector3 center;
  Vector3 extents;

  constexpr Bounds() = default;
  // Takes the full size, not the extents.
  Bounds(Vector3 center, Vector3 size) : center(center), extents(size * 0.5f) {}

  Vector3 size() const { return extents * 2.0f; }
  Vector3 min() const { return center - extents; }
  Vector3 max() const { return center + extents; }

  bool Contains(Vector3 point) const;
  void Encapsulate(Vector3 point);
  void Encapsulate(const Bounds& other);
  // Grows the size (not the extents) by amount on every axis.
  void Expand(float amount);
  void Expand(Vector3 amount);
  bool Intersects(const Bounds& other) const;
  // The point itself when inside, else the nearest point on the surface.
  Vector3 ClosestPoint(Vector3 point) const;
  float SqrDistance(Vector3 point) const;
  // On a hit, *distance (if given) is the distance along the ray to the entry point, or 0 when
  // the ray starts inside.
  bool IntersectRay(const Ray& ray, float* distance = nullptr) const;
};

}  // namespace engine
