#include "shell/content/addressable_asset_info.h"

#include <memory>
#include <utility>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"

namespace Common::Utils {

namespace {

engine::ContentCatalog& Catalog() {
  return engine::World::Current().Service<engine::ContentCatalog>();
}

}  // namespace

AddressableAssetInfo::AddressableAssetInfo(const AssetPathKey& path, AssetCallback callBack)
    : path_(path.text), pathHash_(path.hash) {
  CallBacks.push_back(std::move(callBack));
}

void AddressableAssetInfo::DecrRefCount() {
  if (refCount > 0 && --refCount > 0) return;
  if (IsDone()) Release();
}

void AddressableAssetInfo::Release() {
  if (!recorded_.IsLinked()) return;
  // Taken out, with the hold on this record, before any release can call back in.
  RecordedHandles::Taken taken = recorded_.Take();
  ReleaseEach(taken.handles);
}

void AddressableAssetInfo::ExecuteLoad() {
  switch (LoadType) {
    case AddressableAssetLoadType::LoadInstantiate:
      handler = LoadInstantiateAsync();
      break;
    case AddressableAssetLoadType::LoadAssetInstantiate:
      handler = LoadAssetInstantiateAsync();
      break;
    default:
      handler = LoadAssetAsync();
      break;
  }
  // Every completion is offered; ExecuteCallback delivers only once the latest load is done.
  // The record lives while it keeps the handle, and a released handle calls nothing, so the
  // completion needs no hold of its own (and fits in place, without an allocation).
  handler.Completed([this](engine::AsyncOperationHandle) {
    // A callback may unload the record during delivery.
    const std::shared_ptr<AddressableAssetInfo> hold = weak_from_this().lock();
    ExecuteCallback();
  });
  recorded_.Add(ResManager::Instance().m_handleChain, handler, weak_from_this().lock());
}

void AddressableAssetInfo::ExecuteCallback() {
  if (!IsDone()) return;
  // Taken before delivery: a callback may request this path again (answered at once) or start
  // a new load of the record.
  const engine::AsyncOperationHandle handle = handler;
  const engine::SmallList<AssetCallback> waiting = std::exchange(CallBacks, {});
  for (const AssetCallback& callBack : waiting) {
    engine::World::Current().Guarded([&] { Deliver(callBack, handle); });
  }
}

engine::AsyncOperationHandle AddressableAssetInfo::LoadAssetAsync() {
  return Catalog().LoadAssetAsync(path_);
}

engine::AsyncOperationHandle AddressableAssetInfo::LoadInstantiateAsync() {
  return Catalog().InstantiateAsync(path_, nullptr, false);
}

engine::AsyncOperationHandle AddressableAssetInfo::LoadAssetInstantiateAsync() {
  return Catalog().LoadAssetAsync(path_);
}

void AddressableAssetInfo::Deliver(const AssetCallback& callBack,
                                   const engine::AsyncOperationHandle& handle) const {
  if (const auto* onHandle = std::get_if<HandleCallback>(&callBack)) {
    if (*onHandle) (*onHandle)(handle);
    return;
  }
  DeliverCopy(std::get<CopyCallback>(callBack), handle);
}

void AddressableAssetInfo::DeliverCopy(const CopyCallback& callBack,
                                       const engine::AsyncOperationHandle& handle) const {
  // A request without callback must not leave an unowned copy in the scene.
  if (!callBack) return;
  if (handle.Status() != engine::AsyncOperationStatus::Succeeded) {
    engine::LogWarning("ResManager: nothing to copy for " + path_);
    return;
  }
  // A material copy lives while the callback runs; whoever keeps it (a renderer) owns it.
  if (const auto material = handle.ResultAs<engine::Material>()) {
    const auto copy = std::make_shared<engine::Material>(*material);
    callBack(engine::Ref<engine::Object>(copy));
    return;
  }
  const auto prefab = handle.ResultAs<engine::SceneObject>();
  if (!prefab) {
    engine::LogError("Error: null Instantiate _retObj");
    callBack(nullptr);
    return;
  }
  callBack(engine::SceneObject::Instantiate(*prefab));
}

}  // namespace Common::Utils
