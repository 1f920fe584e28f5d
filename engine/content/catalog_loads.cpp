// Loads of assets and prefab instances through the load graph.
#include "engine/content/content_catalog.h"
#include "engine/content/load_graph.h"
#include "engine/content/operation_queue.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

// The pointer form of any_cast yields null for another type instead of throwing. It needs exactly
// a shared_ptr<Object>; a pointer stored under a derived type would not match.
std::shared_ptr<Object> AsObject(const std::any& result) {
  if (const auto* object = std::any_cast<std::shared_ptr<Object>>(&result)) return *object;
  return nullptr;
}

}  // namespace

AsyncOperationHandle ContentCatalog::ProvideResource(const LocationPtr& location,
                                                     const std::string& type) {
  return OperationQueue::HandleOf(
      loads_->Load(location, type, location->PrimaryKey(),
                   [](AsyncOperation& operation, const std::any& result) {
                     // An object is handed over as the operation's object with an empty value; any
                     // other result travels as the value with a null object. Callers therefore
                     // find each result in one place.
                     std::shared_ptr<Object> object = AsObject(result);
                     operation.Succeed(object, object ? std::any() : result);
                   }));
}

AsyncOperationHandle ContentCatalog::LoadAssetAsync(const LocationPtr& location,
                                                    const std::string& type) {
  return ProvideResource(location, type);
}

AsyncOperationHandle ContentCatalog::LoadAssetAsync(const std::string& key,
                                                    const std::string& type) {
  // The list is the catalog's own, kept for the next lookup; a load may look keys up itself.
  if (!Locate(key, type, located_)) {
    return operations_->Failed(key, "No location found for key '" + key + "' of type " + type);
  }
  // Copied, not referenced, because clearing the list destroys its entry. When several locations
  // match, the first one wins.
  const LocationPtr location = located_.front();
  located_.clear();
  return LoadAssetAsync(location, type);
}

AsyncOperationHandle ContentCatalog::InstantiateAsync(const std::string& key, Transform* parent,
                                                      bool inWorldSpace) {
  // Uses a list of its own rather than the shared lookup list, and also takes the first match.
  std::vector<LocationPtr> locations;
  if (!Locate(key, kSceneObjectType, locations)) {
    return operations_->Failed(key, "No prefab found for key '" + key + "'");
  }
  return InstantiateAsync(locations.front(), parent, inWorldSpace);
}

AsyncOperationHandle ContentCatalog::InstantiateAsync(const LocationPtr& location,
                                                      Transform* parent, bool inWorldSpace) {
  // The parent may be destroyed while the prefab loads, so it is held by a Ref that then compares
  // equal to null. The flag tells a lost parent from a call that asked for none; without it the
  // instance would silently appear at the root.
  Ref<Transform> parentRef(parent);
  const bool hasParent = parent != nullptr;
  auto instantiate = [this, parentRef, hasParent, inWorldSpace, key = location->PrimaryKey()](
                         AsyncOperation& operation, const std::any& result) {
    // A result that is no object and an object of another type both come out null here, so one
    // check covers them.
    auto prefab = std::dynamic_pointer_cast<SceneObject>(AsObject(result));
    if (!prefab) {
      operation.Fail("'" + key + "' is not a prefab");
      return;
    }
    if (hasParent && parentRef == nullptr) {
      operation.Fail("The parent for '" + key + "' was destroyed before it loaded");
      return;
    }
    Ref<SceneObject> instance = SceneObject::Instantiate(*prefab, parentRef.Get(), inWorldSpace);
    // Releasing the operation destroys the instance with it. The step looks it up again through
    // the Ref, so an instance already destroyed elsewhere, or one that was not created, is left
    // alone.
    operation.AddReleaseStep([this, instance] {
      if (SceneObject* alive = instance.Get()) world_.Destroy(*alive);
    });
    if (!instance) {
      operation.Fail("Instantiating '" + key + "' failed");
      return;
    }
    operation.Succeed(instance.Lock());
  };
  // The prefab load and the instantiation share one operation, so the handle completes with the
  // instance and not with the prefab.
  return OperationQueue::HandleOf(
      loads_->Load(location, kSceneObjectType, location->PrimaryKey(), std::move(instantiate)));
}

}  // namespace engine
