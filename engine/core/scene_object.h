#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/transform.h"

namespace engine {

class Scene;

// An object in a scene: a name, tag and layer, an active switch, a transform and an ordered
// list of components.
class SceneObject final : public Object {
 public:
  static constexpr const char* kDefaultName = "New Game Object";
  static constexpr const char* kUntagged = "Untagged";

  // Makes a root object in the current World's active scene.
  static Ref<SceneObject> Create(std::string name = kDefaultName);
  // Makes a root object in the scene of templates: a prefab asset that is only copied.
  static Ref<SceneObject> CreateTemplate(std::string name = kDefaultName);
  // The first object active in the hierarchy with this name, in any loaded scene (kept objects
  // included). A name with "/" is a path from a root object ("/a/b" or "a/b").
  static Ref<SceneObject> Find(std::string_view name);
  // Copies the object and its subtree with every component's serialized fields; references
  // into the copied subtree point at the copies. Without a parent the copy is a root of the
  // active scene at the original's world placement.
  static Ref<SceneObject> Instantiate(const SceneObject& original, Transform* parent = nullptr,
                                      bool worldPositionStays = false);

  Transform& GetTransform() const { return *transform_; }
  const std::string& Tag() const { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return tag_ == tag; }
  int Layer() const { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }

  bool ActiveSelf() const { return activeSelf_; }
  bool ActiveInHierarchy() const { return activeInHierarchy_; }
  void SetActive(bool active);
  // Whether the object lives in the scene of objects kept across scene loads.
  bool KeptAcrossSceneLoads() const;
  // Whether this object or one above it is destroyed or waits for its deferred destruction:
  // what a search for a live object should pass over.
  bool AwaitingDestruction() const;
  // The scene of this object's root.
  Scene& GetScene() const;

  // Adds a component; its creation moment (and, when active and enabled, its enable moment)
  // runs before this returns. On an inactive object they wait for its activation. A kind of
  // transform (a rect transform) replaces the object's transform instead, taking over its
  // parent, children and local placement; Refs to the old transform then test as null. An
  // object whose transform is of that kind already keeps it, and that one is returned.
  template <class T, class... A>
  Ref<T> AddComponent(A&&... args);

  // The first component that is a T (derived types match), or null.
  template <class T>
  Ref<T> GetComponent() const;
  template <class T>
  std::vector<Ref<T>> GetComponents() const;
  // This object first, then its descendants depth-first; inactive ones only when asked.
  template <class T>
  Ref<T> GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<Ref<T>> GetComponentsInChildren(bool includeInactive = false) const;
  // The first component whose declared type name is `typeName` exactly.
  Ref<Component> GetComponent(std::string_view typeName) const;
  // Adds a component of a type registered with the World's ComponentFactory (content loading);
  // null, with an error line, for an unknown or refused type.
  Ref<Component> AddComponent(std::string_view typeName);

  const std::vector<std::shared_ptr<Component>>& Components() const { return components_; }

 private:
  friend class Component;
  friend class Transform;
  friend class SceneManager;
  friend class Moments;

  explicit SceneObject(std::string name);
  // With the transform given, or a plain one.
  static std::shared_ptr<SceneObject> MakeDetached(std::string name,
                                                   std::shared_ptr<Transform> transform = nullptr);
  static Ref<SceneObject> CreateIn(Scene& scene, std::string name);

  void DestroyNow() override;
  void Attach(std::shared_ptr<Component> component);
  void ReplaceTransform(std::shared_ptr<Transform> replacement);
  void DisposeComponent(Component& component);
  // Recomputes active-in-hierarchy below this object and runs the moments that follow.
  void RefreshActivity();
  template <class Visit>
  bool VisitSubtree(bool includeInactive, Visit&& visit) const;

  std::shared_ptr<Transform> transform_;
  std::vector<std::shared_ptr<Component>> components_;  // the transform first
  Scene* scene_ = nullptr;                              // set on roots only
  std::string tag_ = kUntagged;
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool destroying_ = false;  // its destruction has begun
};

template <class T, class... A>
Ref<T> SceneObject::AddComponent(A&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "only components can be added");
  static_assert(std::is_same_v<typename T::Self, T>, "the component class lacks ENGINE_COMPONENT");
  static_assert(!std::is_same_v<Transform, T>, "a scene object has exactly one transform");
  if constexpr (std::is_base_of_v<Transform, T>) {
    const Transform& current = *transform_;  // typeid of a plain reference has no side effects
    if (typeid(current) == typeid(T)) return Ref<T>(static_cast<T*>(transform_.get()));
  }
  std::shared_ptr<T> component(new T(std::forward<A>(args)...));
  if constexpr (std::is_base_of_v<Transform, T>) {
    ReplaceTransform(component);
  } else {
    Attach(component);
  }
  return Ref<T>(component);
}

template <class T>
Ref<T> SceneObject::GetComponent() const {
  for (const auto& component : components_) {
    if (auto* found = dynamic_cast<T*>(component.get()); found && !component->IsDestroyed()) {
      return Ref<T>(found);
    }
  }
  return {};
}

template <class T>
std::vector<Ref<T>> SceneObject::GetComponents() const {
  std::vector<Ref<T>> found;
  for (const auto& component : components_) {
    if (auto* cast = dynamic_cast<T*>(component.get()); cast && !component->IsDestroyed()) {
      found.emplace_back(cast);
    }
  }
  return found;
}

template <class Visit>
bool SceneObject::VisitSubtree(bool includeInactive, Visit&& visit) const {
  if (!includeInactive && !activeInHierarchy_) return true;
  if (!visit(*this)) return false;
  for (const auto& child : transform_->children_) {
    if (!child->VisitSubtree(includeInactive, visit)) return false;
  }
  return true;
}

template <class T>
Ref<T> SceneObject::GetComponentInChildren(bool includeInactive) const {
  Ref<T> result;
  VisitSubtree(includeInactive, [&](const SceneObject& object) {
    result = object.GetComponent<T>();
    return result == nullptr;
  });
  return result;
}

template <class T>
std::vector<Ref<T>> SceneObject::GetComponentsInChildren(bool includeInactive) const {
  std::vector<Ref<T>> result;
  VisitSubtree(includeInactive, [&](const SceneObject& object) {
    for (auto& found : object.GetComponents<T>()) result.push_back(found);
    return true;
  });
  return result;
}

}  // namespace engine
