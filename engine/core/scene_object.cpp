#include "engine/core/scene_object.h"

#include <algorithm>
#include <typeinfo>

#include "engine/core/component_factory.h"
#include "engine/core/moments.h"
#include "engine/core/scene.h"
#include "engine/core/world.h"

namespace engine {

SceneObject::SceneObject(std::string name) : Object(std::move(name)) {}

std::shared_ptr<SceneObject> SceneObject::MakeDetached(std::string name,
                                                       std::shared_ptr<Transform> transform) {
  std::shared_ptr<SceneObject> object(new SceneObject(std::move(name)));
  object->transform_ =
      transform ? std::move(transform) : std::shared_ptr<Transform>(new Transform());
  object->transform_->owner_ = object.get();
  object->components_.push_back(object->transform_);
  return object;
}

Ref<SceneObject> SceneObject::Create(std::string name) {
  return CreateIn(World::Current().GetScenes().ActiveScene(), std::move(name));
}

Ref<SceneObject> SceneObject::CreateTemplate(std::string name) {
  return CreateIn(World::Current().GetScenes().TemplateScene(), std::move(name));
}

Ref<SceneObject> SceneObject::CreateIn(Scene& scene, std::string name) {
  std::shared_ptr<SceneObject> object = MakeDetached(std::move(name));
  object->scene_ = &scene;
  scene.roots_.push_back(object);
  object->RefreshActivity();
  return Ref<SceneObject>(object);
}

namespace {

Ref<SceneObject> FindActiveByName(const SceneObject& root, std::string_view name) {
  if (!root.ActiveInHierarchy()) return {};
  if (root.Name() == name) return MakeRef(const_cast<SceneObject*>(&root));
  const Transform& transform = root.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    if (auto found = FindActiveByName(transform.GetChild(i).GetSceneObject(), name)) return found;
  }
  return {};
}

Ref<SceneObject> FindActiveByPath(const SceneObject& root, std::string_view path) {
  size_t slash = path.find('/');
  if (!root.ActiveInHierarchy() || root.Name() != path.substr(0, slash)) return {};
  if (slash == std::string_view::npos) return MakeRef(const_cast<SceneObject*>(&root));
  Ref<Transform> found = root.GetTransform().Find(path.substr(slash + 1));
  if (!found || !found->GetSceneObject().ActiveInHierarchy()) return {};
  return MakeRef(&found->GetSceneObject());
}

}  // namespace

Ref<SceneObject> SceneObject::Find(std::string_view name) {
  const bool isPath = name.find('/') != std::string_view::npos;
  if (isPath && name.front() == '/') name.remove_prefix(1);
  for (const Ref<SceneObject>& root : World::Current().GetScenes().AllRootObjects()) {
    if (!root) continue;
    auto found = isPath ? FindActiveByPath(*root, name) : FindActiveByName(*root, name);
    if (found) return found;
  }
  return {};
}

void SceneObject::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  RefreshActivity();
}

bool SceneObject::KeptAcrossSceneLoads() const {
  return !IsDestroyed() && &GetScene() == &GetWorld().GetScenes().KeptScene();
}

bool SceneObject::AwaitingDestruction() const {
  for (const SceneObject* object = this; object;) {
    if (object->IsDestroyed() || object->destroying_ || object->DestroyPending()) return true;
    const Transform* parent = object->transform_->GetParent().Get();
    object = parent ? &parent->GetSceneObject() : nullptr;
  }
  return false;
}

Scene& SceneObject::GetScene() const {
  const SceneObject* root = &transform_->Root().GetSceneObject();
  return *root->scene_;
}

Ref<Component> SceneObject::GetComponent(std::string_view typeName) const {
  for (const auto& component : components_) {
    if (component->TypeName() == typeName && !component->IsDestroyed()) {
      return Ref<Component>(component);
    }
  }
  return {};
}

Ref<Component> SceneObject::AddComponent(std::string_view typeName) {
  std::shared_ptr<Component> component = GetWorld().Service<ComponentFactory>().Create(typeName);
  if (!component) {
    GetWorld().GetLog().Error("Cannot add a component of the unknown type '" +
                              std::string(typeName) + "' to '" + Name() + "'.");
    return {};
  }
  if (auto transform = std::dynamic_pointer_cast<Transform>(component)) {
    const Transform& added = *transform;  // typeid of a plain reference has no side effects
    const Transform& current = *transform_;
    if (typeid(added) == typeid(Transform)) {
      GetWorld().GetLog().Error("A scene object has exactly one transform.");
      return {};
    }
    if (typeid(added) == typeid(current)) return Ref<Component>(transform_);
    ReplaceTransform(transform);
    return Ref<Component>(component);
  }
  Attach(component);
  return Ref<Component>(component);
}

void SceneObject::ReplaceTransform(std::shared_ptr<Transform> replacement) {
  std::shared_ptr<Transform> old = transform_;
  replacement->owner_ = this;
  replacement->parent_ = old->parent_;
  replacement->children_ = std::move(old->children_);
  for (auto& child : replacement->children_) child->transform_->parent_ = replacement.get();
  replacement->localPosition_ = old->localPosition_;
  replacement->localRotation_ = old->localRotation_;
  replacement->localScale_ = old->localScale_;
  old->parent_ = nullptr;
  old->MarkDestroyed();
  transform_ = replacement;
  components_.front() = replacement;
  Moments::Refresh(*replacement);
}

void SceneObject::Attach(std::shared_ptr<Component> component) {
  component->owner_ = this;
  components_.push_back(component);
  if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
    GetWorld().TrackBehaviour(*behaviour);
  }
  Moments::Refresh(*component);
}

void SceneObject::RefreshActivity() {
  const Transform* parent = transform_->parent_;
  const bool parentActive =
      parent ? parent->GetSceneObject().activeInHierarchy_ : !(scene_ && scene_->HoldsTemplates());
  activeInHierarchy_ = activeSelf_ && parentActive;
  // Moments may add or remove components and children; walk copies.
  auto components = components_;
  for (auto& component : components) Moments::Refresh(*component);
  auto children = transform_->children_;
  for (auto& child : children) {
    if (!child->IsDestroyed()) child->RefreshActivity();
  }
}

namespace {

void CollectChildrenFirst(SceneObject& object, std::vector<std::shared_ptr<SceneObject>>& out) {
  Transform& transform = object.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    CollectChildrenFirst(transform.GetChild(i).GetSceneObject(), out);
  }
  out.push_back(std::static_pointer_cast<SceneObject>(object.shared_from_this()));
}

}  // namespace

void SceneObject::DestroyNow() {
  if (IsDestroyed() || destroying_) return;
  std::vector<std::shared_ptr<SceneObject>> subtree;
  CollectChildrenFirst(*this, subtree);
  // From here on the subtree takes no new parent, child or live component.
  for (auto& object : subtree) object->destroying_ = true;
  for (auto& object : subtree) {
    auto components = object->components_;
    for (auto& component : components) Moments::Disable(*component);
  }
  for (auto& object : subtree) {
    // Index by index: a destruction moment may add components, and they go too.
    for (size_t i = 0; i < object->components_.size(); ++i) {
      std::shared_ptr<Component> component = object->components_[i];
      Moments::Disable(*component);
      Moments::Finish(*component);
    }
    object->activeInHierarchy_ = false;
    object->MarkDestroyed();
  }
  // Release the subtree from whoever owns its root; `subtree` keeps it alive until we return.
  if (transform_->parent_) {
    transform_->parent_->DetachChild(*this);
    transform_->parent_ = nullptr;
  } else if (scene_) {
    std::erase_if(scene_->roots_, [this](const auto& root) { return root.get() == this; });
    scene_ = nullptr;
  }
}

void SceneObject::DisposeComponent(Component& component) {
  if (Moments::Destroying(component)) return;
  auto ownerAlive = shared_from_this();
  Moments::Disable(component);
  Moments::Finish(component);
  std::erase_if(components_, [&](const auto& held) { return held.get() == &component; });
}

}  // namespace engine
