#include "engine/core/transform.h"

#include <algorithm>
#include <stdexcept>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

float SafeDivide(float value, float by) { return by == 0 ? 0 : value / by; }

Vector3 DivideScale(const Vector3& value, const Vector3& by) {
  return {SafeDivide(value.x, by.x), SafeDivide(value.y, by.y), SafeDivide(value.z, by.z)};
}

}  // namespace

bool Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == parent_) return true;
  if (GetSceneObject().destroying_ || (parent && parent->GetSceneObject().destroying_)) {
    GetWorld().GetLog().Error("Cannot change the parent of '" + Name() +
                              "' while it or its new parent is being destroyed.");
    return false;
  }
  if (parent && (parent == this || parent->IsChildOf(*this))) {
    GetWorld().GetLog().Error("Cannot set the parent of '" + Name() +
                              "' to an object inside its own hierarchy.");
    return false;
  }
  const Vector3 position = Position();
  const Quaternion rotation = Rotation();
  const Vector3 scale = LossyScale();

  SceneObject& self = GetSceneObject();
  std::shared_ptr<SceneObject> owned;
  Scene& scene = self.GetScene();
  if (parent_) {
    owned = parent_->DetachChild(self);
  } else {
    auto& roots = scene.roots_;
    auto found = std::find_if(roots.begin(), roots.end(),
                              [&](const auto& root) { return root.get() == &self; });
    owned = *found;
    roots.erase(found);
    self.scene_ = nullptr;
  }

  parent_ = parent;
  if (parent) {
    parent->children_.push_back(owned);
  } else {
    // A child that becomes a root stays in the scene its root was in.
    scene.roots_.push_back(owned);
    self.scene_ = &scene;
  }
  if (worldPositionStays) {
    SetPosition(position);
    SetRotation(rotation);
    localScale_ = parent ? DivideScale(scale, parent->LossyScale()) : scale;
  }
  self.RefreshActivity();
  return true;
}

Transform& Transform::Root() {
  Transform* root = this;
  while (root->parent_) root = root->parent_;
  return *root;
}

Transform& Transform::GetChild(int index) const {
  if (index < 0 || index >= ChildCount()) throw std::out_of_range("Transform child out of bounds");
  return children_[index]->GetTransform();
}

Ref<Transform> Transform::Find(std::string_view path) const {
  if (path.empty()) return {};
  const Transform* current = this;
  while (!path.empty()) {
    size_t slash = path.find('/');
    std::string_view name = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    const Transform* next = nullptr;
    for (const auto& child : current->children_) {
      if (child->Name() == name) {
        next = &child->GetTransform();
        break;
      }
    }
    if (!next) return {};
    current = next;
  }
  return Ref<Transform>(const_cast<Transform*>(current));
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* at = this; at; at = at->parent_) {
    if (at == &ancestor) return true;
  }
  return false;
}

int Transform::GetSiblingIndex() const {
  if (!parent_) {
    const auto& roots = GetSceneObject().GetScene().roots_;
    for (size_t i = 0; i < roots.size(); ++i) {
      if (roots[i].get() == &GetSceneObject()) return static_cast<int>(i);
    }
    return 0;
  }
  const auto& siblings = parent_->children_;
  for (size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == &GetSceneObject()) return static_cast<int>(i);
  }
  return 0;
}

void Transform::SetSiblingIndex(int index) {
  auto& siblings = parent_ ? parent_->children_ : GetSceneObject().GetScene().roots_;
  auto found = std::find_if(siblings.begin(), siblings.end(),
                            [&](const auto& object) { return object.get() == &GetSceneObject(); });
  std::shared_ptr<SceneObject> self = *found;
  siblings.erase(found);
  index = std::clamp(index, 0, static_cast<int>(siblings.size()));
  siblings.insert(siblings.begin() + index, std::move(self));
}

void Transform::SetAsLastSibling() {
  SetSiblingIndex(static_cast<int>(parent_ ? parent_->children_.size()
                                           : GetSceneObject().GetScene().roots_.size()));
}

Vector3 Transform::Position() const {
  return parent_ ? parent_->TransformPoint(localPosition_) : localPosition_;
}

void Transform::SetPosition(const Vector3& position) {
  localPosition_ = parent_ ? parent_->InverseTransformPoint(position) : position;
}

Quaternion Transform::Rotation() const {
  return parent_ ? (parent_->Rotation() * localRotation_).Normalized() : localRotation_;
}

void Transform::SetRotation(const Quaternion& rotation) {
  localRotation_ =
      (parent_ ? Quaternion::Inverse(parent_->Rotation()) * rotation : rotation).Normalized();
}

Vector3 Transform::LossyScale() const {
  return parent_ ? Vector3::Scale(parent_->LossyScale(), localScale_) : localScale_;
}

Vector3 Transform::TransformPoint(const Vector3& local) const {
  Vector3 inParent = localPosition_ + localRotation_ * Vector3::Scale(localScale_, local);
  return parent_ ? parent_->TransformPoint(inParent) : inParent;
}

Vector3 Transform::InverseTransformPoint(const Vector3& world) const {
  Vector3 inParent = parent_ ? parent_->InverseTransformPoint(world) : world;
  return DivideScale(Quaternion::Inverse(localRotation_) * (inParent - localPosition_),
                     localScale_);
}

Vector3 Transform::InverseTransformDirection(const Vector3& world) const {
  return Quaternion::Inverse(Rotation()) * world;
}

void Transform::Fields(FieldSink& sink) {
  sink("localPosition", localPosition_);
  sink("localRotation", localRotation_);
  sink("localScale", localScale_);
}

void Transform::DestroyNow() {
  GetWorld().GetLog().Error(
      "Destroying the transform component is not permitted; destroy the scene object instead.");
}

std::shared_ptr<SceneObject> Transform::DetachChild(SceneObject& child) {
  auto found = std::find_if(children_.begin(), children_.end(),
                            [&](const auto& object) { return object.get() == &child; });
  if (found == children_.end()) return nullptr;
  std::shared_ptr<SceneObject> owned = *found;
  children_.erase(found);
  return owned;
}

}  // namespace engine
