// The resource manager's scene loads and unloads, built into the application or from the
// catalog.
#include <utility>

#include "engine/content/content_catalog.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"

namespace Common::Utils {

namespace {

// Loads and unloads scenes by two separate routes. Built-in scenes go by name through the world's
// scene manager and give a SceneOperation with a completion callback; catalog scenes load by key
// and unload by the handle their load returned. Both services are looked up from the current world
// on each call. Neither route records anything in the resource manager, so the caller must keep a
// catalog handle to unload its scene.
engine::ContentCatalog& Catalog() {
  return engine::World::Current().Service<engine::ContentCatalog>();
}

engine::SceneManager& Scenes() { return engine::World::Current().GetScenes(); }

// Used only for the log text; every mode other than Single reads as "Additive".
const char* ModeName(engine::LoadSceneMode mode) {
  return mode == engine::LoadSceneMode::Single ? "Single" : "Additive";
}

}  // namespace

engine::SceneOperation ResManager::LoadInBuildSceneAsync(const std::string& sceneName,
                                                         engine::LoadSceneMode mode,
                                                         SceneCallback callBack) {
  engine::LogInfo("Resources LoadInBuildSceneAsync" + sceneName + " mode: " + ModeName(mode));
  engine::SceneOperation operation = engine::SceneOperation::Load(Scenes(), sceneName, mode);
  // An unknown scene gives an invalid operation, and the callback is then never called.
  operation.Completed(std::move(callBack));
  return operation;
}

engine::SceneOperation ResManager::UnloadInBuildSceneAsync(const std::string& sceneName,
                                                           SceneCallback callBack) {
  engine::LogInfo("Resources UnloadInBuildSceneAsync: " + sceneName);
  // The scene must be loaded at this point; a name that is merely registered gives an invalid
  // operation.
  engine::SceneOperation operation = engine::SceneOperation::Unload(Scenes(), sceneName);
  operation.Completed(std::move(callBack));
  return operation;
}

engine::AsyncOperationHandle ResManager::ALoadSceneAsync(const std::string& key,
                                                         engine::LoadSceneMode mode,
                                                         bool activateOnLoad,
                                                         std::int32_t priority) {
  return Catalog().LoadSceneAsync(key, mode, activateOnLoad, priority);
}

engine::AsyncOperationHandle ResManager::UnloadSceneAsync(
    const engine::AsyncOperationHandle& handle, bool autoReleaseHandle) {
  return Catalog().UnloadSceneAsync(handle, autoReleaseHandle);
}

}  // namespace Common::Utils
