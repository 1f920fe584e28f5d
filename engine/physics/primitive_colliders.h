#pragma once

#include "engine/math/vector.h"
#include "engine/physics/collider.h"

namespace engine {

// A box of `size` around `center`, in the object's local space (scale and rotation included).
class BoxCollider : public Collider {
  ENGINE_COMPONENT(BoxCollider)

 public:
  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 center) { center_ = center; }
  Vector3 Size() const { return size_; }
  void SetSize(Vector3 size) { size_ = size; }

  void Fields(FieldSink& sink) override;

 protected:
  std::optional<ShapeHit> Intersect(const Ray& ray, float maxDistance) const override;

 private:
  Vector3 center_;
  Vector3 size_ = Vector3::one;
};

// A sphere around the local `center`; it stays round under uneven scale, taking the largest
// of the world scale's components for its radius.
class SphereCollider : public Collider {
  ENGINE_COMPONENT(SphereCollider)

 public:
  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 center) { center_ = center; }
  float Radius() const { return radius_; }
  void SetRadius(float radius) { radius_ = radius; }

  void Fields(FieldSink& sink) override;

 protected:
  std::optional<ShapeHit> Intersect(const Ray& ray, float maxDistance) const override;

 private:
  Vector3 center_;
  float radius_ = 0.5f;
};

// A flat rectangle of `size` (along local x and z) around `center`, facing local up, like the
// built-in plane mesh (10 by 10); rays meet it only from the side it faces.
class PlaneCollider : public Collider {
  ENGINE_COMPONENT(PlaneCollider)

 public:
  Vector3 Center() const { return center_; }
  void SetCenter(Vector3 center) { center_ = center; }
  Vector2 Size() const { return size_; }
  void SetSize(Vector2 size) { size_ = size; }

  void Fields(FieldSink& sink) override;

 protected:
  std::optional<ShapeHit> Intersect(const Ray& ray, float maxDistance) const override;

 private:
  Vector3 center_;
  Vector2 size_{10.0f, 10.0f};
};

}  // namespace engine
