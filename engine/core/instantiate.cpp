#include <unordered_map>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

using CopyMap = std::unordered_map<const Object*, Object*>;

void CopyField(const FieldValue& from, const FieldValue& to, const CopyMap& copies) {
  if (from.index() != to.index()) return;
  if (const auto* source = std::get_if<ObjectRefField>(&from)) {
    Object* target = source->get();
    if (auto copy = copies.find(target); copy != copies.end()) target = copy->second;
    std::get<ObjectRefField>(to).set(target);
    return;
  }
  std::visit(
      [&](const auto& source) {
        using Held = std::decay_t<decltype(source)>;
        if constexpr (std::is_pointer_v<Held>) *std::get<Held>(to) = *source;
      },
      from);
}

void CopyFields(Component& from, Component& to, const CopyMap& copies) {
  FieldList source;
  FieldList target;
  from.Fields(source);
  to.Fields(target);
  for (size_t i = 0; i < source.entries.size() && i < target.entries.size(); ++i) {
    CopyField(source.entries[i].value, target.entries[i].value, copies);
  }
}

}  // namespace

// Builds the copy in two passes, structure then fields, so that references between objects of
// the subtree can be pointed at their copies. No moment runs until the copy is complete.
Ref<SceneObject> SceneObject::Instantiate(const SceneObject& original, Transform* parent,
                                          bool worldPositionStays) {
  if (parent && parent->GetSceneObject().destroying_) {
    World::Current().GetLog().Error("Cannot instantiate '" + original.Name() +
                                    "' under an object that is being destroyed.");
    return {};
  }
  CopyMap copies;
  std::vector<std::pair<Component*, Component*>> pairs;

  auto copyTree = [&](auto& self, const SceneObject& from) -> std::shared_ptr<SceneObject> {
    std::shared_ptr<SceneObject> to = MakeDetached(
        from.Name(), std::static_pointer_cast<Transform>(from.transform_->NewDefault()));
    to->tag_ = from.tag_;
    to->layer_ = from.layer_;
    to->activeSelf_ = from.activeSelf_;
    copies[&from] = to.get();
    copies[from.transform_.get()] = to->transform_.get();
    pairs.emplace_back(from.transform_.get(), to->transform_.get());
    for (const auto& component : from.components_) {
      if (component == from.transform_ || component->IsDestroyed()) continue;
      std::shared_ptr<Component> copy = component->NewDefault();
      copy->owner_ = to.get();
      to->components_.push_back(copy);
      copies[component.get()] = copy.get();
      pairs.emplace_back(component.get(), copy.get());
    }
    for (const auto& child : from.transform_->children_) {
      if (child->IsDestroyed()) continue;
      std::shared_ptr<SceneObject> childCopy = self(self, *child);
      childCopy->transform_->parent_ = to->transform_.get();
      to->transform_->children_.push_back(childCopy);
    }
    return to;
  };
  std::shared_ptr<SceneObject> copy = copyTree(copyTree, original);
  for (auto& [from, to] : pairs) CopyFields(*from, *to, copies);
  copy->SetName(original.Name() + "(Clone)");

  Transform& placed = *copy->transform_;
  const Transform& source = *original.transform_;
  if (parent) {
    placed.parent_ = parent;
    parent->children_.push_back(copy);
  } else {
    Scene& scene = World::Current().GetScenes().ActiveScene();
    copy->scene_ = &scene;
    scene.roots_.push_back(copy);
  }
  if (!parent || worldPositionStays) {
    placed.SetPosition(source.Position());
    placed.SetRotation(source.Rotation());
  }
  auto trackBehaviours = [](auto& self, SceneObject& at) -> void {
    for (auto& component : at.components_) {
      if (auto* behaviour = dynamic_cast<Behaviour*>(component.get())) {
        at.GetWorld().TrackBehaviour(*behaviour);
      }
    }
    for (auto& child : at.transform_->children_) self(self, *child);
  };
  trackBehaviours(trackBehaviours, *copy);
  copy->RefreshActivity();
  return Ref<SceneObject>(copy);
}

}  // namespace engine
