#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

class SceneObject;

// Placement of a scene object relative to its parent, and the hierarchy itself: a transform
// owns its children. Left-handed: +X right, +Y up, +Z forward.
class Transform : public Component {
  ENGINE_COMPONENT(Transform)

 public:
  Ref<Transform> GetParent() const { return parent_ ? Ref<Transform>(parent_) : Ref<Transform>(); }
  // Moves this object under `parent` (null: to the root of its scene), keeping its world
  // placement when `worldPositionStays`. Refuses a parent inside this object's own subtree.
  bool SetParent(Transform* parent, bool worldPositionStays = true);
  Transform& Root();

  int ChildCount() const { return static_cast<int>(children_.size()); }
  // Throws std::out_of_range for an index outside [0, ChildCount()).
  Transform& GetChild(int index) const;
  // A descendant by name ("a") or path ("a/b/c"), inactive ones included; null when missing.
  Ref<Transform> Find(std::string_view path) const;
  bool IsChildOf(const Transform& ancestor) const;
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();

  Vector3 LocalPosition() const { return localPosition_; }
  void SetLocalPosition(const Vector3& position) { localPosition_ = position; }
  Quaternion LocalRotation() const { return localRotation_; }
  void SetLocalRotation(const Quaternion& rotation) { localRotation_ = rotation.Normalized(); }
  Vector3 LocalScale() const { return localScale_; }
  void SetLocalScale(const Vector3& scale) { localScale_ = scale; }
  Vector3 LocalEulerAngles() const { return localRotation_.EulerAngles(); }
  void SetLocalEulerAngles(const Vector3& degrees) { localRotation_ = Quaternion::Euler(degrees); }

  Vector3 Position() const;
  void SetPosition(const Vector3& position);
  Quaternion Rotation() const;
  void SetRotation(const Quaternion& rotation);
  Vector3 EulerAngles() const { return Rotation().EulerAngles(); }
  void SetEulerAngles(const Vector3& degrees) { SetRotation(Quaternion::Euler(degrees)); }
  // The product of the scales up the hierarchy (exact unless a rotated parent is scaled
  // unevenly, where no single scale describes the result).
  Vector3 LossyScale() const;

  Vector3 Forward() const { return Rotation() * Vector3::forward; }
  Vector3 Right() const { return Rotation() * Vector3::right; }
  Vector3 Up() const { return Rotation() * Vector3::up; }

  Vector3 TransformPoint(const Vector3& local) const;
  Vector3 InverseTransformPoint(const Vector3& world) const;
  Vector3 TransformDirection(const Vector3& local) const { return Rotation() * local; }
  Vector3 InverseTransformDirection(const Vector3& world) const;

  void Fields(FieldSink& sink) override;

 private:
  friend class SceneObject;
  friend class SceneManager;

  void DestroyNow() override;
  std::shared_ptr<SceneObject> DetachChild(SceneObject& child);

  Transform* parent_ = nullptr;
  std::vector<std::shared_ptr<SceneObject>> children_;
  Vector3 localPosition_;
  Quaternion localRotation_ = Quaternion::identity;
  Vector3 localScale_ = Vector3::one;
};

}  // namespace engine
