// The resource manager's synchronous loads, its load routines and its copies of loaded objects.
#include <utility>

#include "engine/content/content_catalog.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"

namespace Common::Utils {

namespace {

// Loads and copies assets through the catalog, either inside the call or in routines that wait for
// a handle. ALoadSync and AInstantiateSync record their handle under a referrer before waiting,
// then share DeliverWhenDone. AInstantiateObjectSync records nothing and releases its own handle
// once Instantiate has made the copy.
engine::ContentCatalog& Catalog() {
  return engine::World::Current().Service<engine::ContentCatalog>();
}

engine::WaitAwaiter UntilDone(const engine::AsyncOperationHandle& handle) {
  return engine::Until([handle] { return handle.IsDone(); });
}

}  // namespace

// The callback captures this manager, and files each handle under the asset's own key, so
// unloading that key destroys its copies.
Common::Extend::CatalogEx::TrackCallback ResManager::TrackUnderKey() {
  return [this](const engine::AsyncOperationHandle& handle, const std::string& key) {
    CreateReference(handle, key);
  };
}

engine::Ref<engine::SceneObject> ResManager::AInstantiateSyncEx(const std::string& key,
                                                                engine::Transform* parent,
                                                                bool inWorldSpace) {
  return Common::Extend::CatalogEx::Instantiate(key, parent, inWorldSpace, TrackUnderKey());
}

// The path is taken by value because a routine can outlive the caller's string.
engine::Routine ResManager::ALoadSync(std::string path, ObjectCallback callBack,
                                      Referrer referrer) {
  engine::AsyncOperationHandle handle = Catalog().LoadAssetAsync(path);
  CreateReference(handle, referrer);
  co_await DeliverWhenDone(std::move(handle), std::move(callBack));
}

engine::Routine ResManager::AInstantiateSync(std::string path, ObjectCallback callBack,
                                             Referrer referrer) {
  engine::AsyncOperationHandle handle = Catalog().InstantiateAsync(path, nullptr, false);
  CreateReference(handle, referrer);
  co_await DeliverWhenDone(std::move(handle), std::move(callBack));
}

engine::Routine ResManager::DeliverWhenDone(engine::AsyncOperationHandle handle,
                                            ObjectCallback callBack) {
  co_await UntilDone(handle);
  // Runs for a failed load too, with an empty reference, so the caller's wait still ends.
  callBack(engine::Ref<engine::Object>(handle.Result()));
  co_await engine::NextFrame();
}

engine::Routine ResManager::AInstantiateObjectSync(std::string path, ObjectCallback callBack) {
  engine::AsyncOperationHandle handle = Catalog().LoadAssetAsync(path);
  co_await UntilDone(handle);
  // The callback goes through Instantiate, which skips it when there is nothing to copy; a failed
  // load therefore only logs an error.
  Instantiate(handle.Result(), callBack);
  // Released only after copying, since the prefab is reached through this handle.
  handle.Release();
  co_await engine::NextFrame();
}

engine::Ref<engine::Object> ResManager::Instantiate(const std::shared_ptr<engine::Object>& object,
                                                    const ObjectCallback& callBack) {
  if (!object) {
    engine::LogError("Error: null Instantiate _obj");
    return {};
  }
  engine::Ref<engine::Object> copy;
  // Only scene objects can be copied; any other asset leaves copy empty and ends in the error
  // below.
  if (const auto* prefab = dynamic_cast<const engine::SceneObject*>(object.get())) {
    copy = engine::SceneObject::Instantiate(*prefab);
  }
  if (!copy) {
    engine::LogError("Error: null Instantiate _retObj");
    return {};
  }
  if (callBack) callBack(copy);
  return copy;
}

}  // namespace Common::Utils
