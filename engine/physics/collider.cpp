#include "engine/physics/collider.h"

#include <glm/glm.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/math/matrix4x4.h"
#include "engine/physics/physics.h"

namespace engine {

namespace {

glm::mat4 LocalToWorld(const Transform& transform) {
  const glm::mat4 own =
      Matrix4x4::TRS(transform.LocalPosition(), transform.LocalRotation(), transform.LocalScale())
          .ToGlm();
  const Ref<Transform> parent = transform.GetParent();
  return parent == nullptr ? own : LocalToWorld(*parent) * own;
}

}  // namespace

std::optional<RaycastHit> Collider::Raycast(const Ray& ray, float maxDistance) const {
  if (ray.direction.SqrMagnitude() == 0.0f || !(maxDistance >= 0.0f)) return std::nullopt;
  const std::optional<ShapeHit> hit = Intersect(ray, maxDistance);
  if (!hit || hit->distance < 0.0f || hit->distance > maxDistance) return std::nullopt;
  return RaycastHit{ray.GetPoint(hit->distance), hit->normal, hit->distance,
                    Ref<Collider>(const_cast<Collider*>(this))};
}

Collider::LocalRay Collider::ToLocal(const Ray& ray) const {
  const glm::mat4 toLocal = glm::inverse(LocalToWorld(GetTransform()));
  return {Vector3(glm::vec3(toLocal * glm::vec4(ray.origin.ToGlm(), 1.0f))),
          Vector3(glm::vec3(toLocal * glm::vec4(ray.direction.ToGlm(), 0.0f)))};
}

Vector3 Collider::NormalToWorld(Vector3 localNormal) const {
  // Normals go by the inverse transpose, so they stay square to surfaces under uneven scale.
  const glm::mat3 toWorld = glm::transpose(glm::inverse(glm::mat3(LocalToWorld(GetTransform()))));
  return Vector3(toWorld * localNormal.ToGlm()).Normalized();
}

void Collider::Awake() { GetWorld().Service<ColliderRegistry>().Add(*this); }

void Collider::OnDestroy() { GetWorld().Service<ColliderRegistry>().Remove(*this); }

void Collider::Fields(FieldSink& sink) { sink("enabled", enabled_); }

}  // namespace engine
