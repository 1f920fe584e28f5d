#pragma once

#include <optional>

#include "engine/core/component.h"
#include "engine/math/ray.h"
#include "engine/math/vector.h"
#include "engine/physics/raycast_hit.h"

namespace engine {

// A shape that rays and contacts meet, on its scene object's layer. Only colliders that are
// enabled on objects active in the hierarchy take part. A ray that starts inside a solid shape
// does not hit it.
class Collider : public Component {
 public:
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // The first point where the ray (direction normalised) meets the shape within maxDistance.
  std::optional<RaycastHit> Raycast(const Ray& ray, float maxDistance) const;

  void Fields(FieldSink& sink) override;

  // The distance along the ray and the surface normal, both in world terms.
  struct ShapeHit {
    float distance;
    Vector3 normal;
  };

 protected:
  virtual std::optional<ShapeHit> Intersect(const Ray& ray, float maxDistance) const = 0;

  // For shapes defined in the object's local space, scale included: `hit` gets the ray in that
  // space, where its direction keeps world distances as parameters, and returns the distance
  // and the local normal; the normal comes back in world space.
  template <class LocalTest>
  std::optional<ShapeHit> IntersectInLocalSpace(const Ray& ray, LocalTest&& hit) const;

  void Awake() override;
  void OnDestroy() override;

 private:
  struct LocalRay {
    Vector3 origin;
    Vector3 direction;
  };
  LocalRay ToLocal(const Ray& ray) const;
  Vector3 NormalToWorld(Vector3 localNormal) const;

  bool enabled_ = true;
};

template <class LocalTest>
std::optional<Collider::ShapeHit> Collider::IntersectInLocalSpace(const Ray& ray,
                                                                  LocalTest&& hit) const {
  const LocalRay local = ToLocal(ray);
  std::optional<ShapeHit> found = hit(local.origin, local.direction);
  if (found) found->normal = NormalToWorld(found->normal);
  return found;
}

}  // namespace engine
