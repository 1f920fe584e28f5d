#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/small_list.h"
#include "shell/content/recorded_handles.h"

namespace Common::Utils {

enum class AddressableAssetLoadType : std::int32_t {
  LoadAsset = 0,             // callbacks receive the load handle
  LoadInstantiate = 1,       // the catalog makes the instance; callbacks receive its handle
  LoadAssetInstantiate = 2,  // each callback receives its own new copy of the asset
};

// Receives the load handle.
using HandleCallback = std::function<void(const engine::AsyncOperationHandle&)>;
// Receives its own copy of the loaded object.
using CopyCallback = std::function<void(engine::Ref<engine::Object>)>;
// A waiting request keeps the form it was made with, whatever the record's type.
using AssetCallback = std::variant<HandleCallback, CopyCallback>;

// The one record of an asset path: the callbacks still waiting for it, the latest load and the
// number of referrer recordings. It is the referrer of its own loads, whose handles it keeps
// itself; while it keeps any, it keeps itself alive.
class AddressableAssetInfo : public std::enable_shared_from_this<AddressableAssetInfo> {
 public:
  AddressableAssetInfo(std::string path, AssetCallback callBack);

  const std::string& Path() const { return path_; }
  bool IsDone() const { return handler.IsDone(); }
  std::int32_t RefCount() const { return refCount; }

  void IncrRefCount() { ++refCount; }
  // At 0 with the load done, the record's handles are released.
  void DecrRefCount();
  void Release();

  // Starts the load the record's type asks for; the new handle replaces `handler`.
  void ExecuteLoad();
  // Once the latest load is done, hands every waiting callback its own form: handle callbacks
  // the handle, copy callbacks a new copy (nothing when the load failed). A callback that
  // throws is logged and the ones after it still run.
  void ExecuteCallback();

  engine::AsyncOperationHandle LoadAssetAsync();
  engine::AsyncOperationHandle LoadInstantiateAsync();
  engine::AsyncOperationHandle LoadAssetInstantiateAsync();

  // The handles recorded under the record.
  RecordedHandles& Recorded() { return recorded_; }

  AddressableAssetLoadType LoadType = AddressableAssetLoadType::LoadAsset;
  engine::SmallList<AssetCallback> CallBacks;
  engine::AsyncOperationHandle handler;
  std::int32_t refCount = 0;

 private:
  void Deliver(const AssetCallback& callBack, const engine::AsyncOperationHandle& handle) const;
  void DeliverCopy(const CopyCallback& callBack, const engine::AsyncOperationHandle& handle) const;

  const std::string path_;
  RecordedHandles recorded_;
};

}  // namespace Common::Utils
