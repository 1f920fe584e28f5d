// Scenes: loading a scene asset, activating its scene and unloading it.
#include "engine/content/content_catalog.h"
#include "engine/content/load_graph.h"
#include "engine/content/operation_queue.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/prefab_format.h"
#include "engine/core/world.h"

namespace engine {

// Finds the scene asset, loads it through the load graph, registers a builder under the key, then
// either activates the scene or leaves that to the caller. An asset of the wrong type fails the
// handle before anything is registered.
AsyncOperationHandle ContentCatalog::LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                    bool activateOnLoad, int priority) {
  const std::string type(SceneAsset::kTypeName);
  std::vector<LocationPtr> locations;
  if (!Locate(key, type, locations)) {
    return operations_->Failed(key, "No scene found for key '" + key + "'");
  }
  auto loaded = [this, key, mode, activateOnLoad](AsyncOperation& operation,
                                                  const std::any& result) {
    const auto* object = std::any_cast<std::shared_ptr<Object>>(&result);
    auto asset = object ? std::dynamic_pointer_cast<SceneAsset>(*object) : nullptr;
    if (!asset) {
      operation.Fail("'" + key + "' is not a scene");
      return;
    }
    // The builder captures the asset, which keeps its data alive for as long as the registration
    // holds the builder. It returns nothing, so a failed build is reported by throwing.
    world_.GetScenes().RegisterScene(key, [asset, key] {
      if (Status built = PrefabFormat::ReadScene(asset->Data()); !built) {
        throw std::runtime_error("Scene '" + key + "' failed to build: " + built.error().message);
      }
    });
    auto state = std::make_shared<SceneInstance::State>();
    state->world = &world_;
    state->operations = operations_;
    state->name = key;
    state->mode = mode;
    SceneInstance instance(std::move(state));
    // Here the handle succeeds with the scene registered but not activated; the caller activates
    // it through the returned instance.
    if (!activateOnLoad) {
      operation.Succeed(nullptr, instance);
      return;
    }
    // The operation succeeds when activation calls back, not when it starts. The callback owns the
    // operation through shared_from_this, because a mere reference could dangle by then.
    instance.Activate(
        [self = operation.shared_from_this(), instance] { self->Succeed(nullptr, instance); });
  };
  return OperationQueue::HandleOf(
      loads_->Load(locations.front(), type, key, std::move(loaded), priority));
}

AsyncOperationHandle ContentCatalog::UnloadSceneAsync(const AsyncOperationHandle& sceneHandle,
                                                      bool autoReleaseHandle) {
  auto operation = NewOperation("UnloadSceneAsync", autoReleaseHandle);
  const SceneInstance* instance = sceneHandle.ValueAs<SceneInstance>();
  // The tests run in order: the handle must hold a scene, the scene must be activated, and the
  // unload must be accepted. If any of them fails, the operation fails and the scene's handle is
  // not released.
  if (!instance || !instance->IsActivated() ||
      !world_.GetScenes().UnloadScene(instance->Name(), [operation, sceneHandle](Scene*) {
        // The scene's handle is released once the unload calls back, so what it holds stays
        // available until then.
        sceneHandle.Release();
        operation->Succeed(nullptr, true);
      })) {
    operation->Fail("The scene of this handle is not loaded");
  }
  return OperationQueue::HandleOf(std::move(operation));
}

}  // namespace engine
