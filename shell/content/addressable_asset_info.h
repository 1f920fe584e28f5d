#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/small_list.h"
#include "engine/core/text.h"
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

// An asset path with its hash, worked out once: the key of the manager's path map. A record's
// own key borrows its path, so finding the record again neither hashes nor reads the text.
struct AssetPathKey {
  explicit AssetPathKey(std::string_view path)
      : text(path), hash(std::hash<std::string_view>()(path)) {}
  AssetPathKey(std::string_view path, std::size_t pathHash) : text(path), hash(pathHash) {}

  std::string_view text;
  std::size_t hash;
};
// Any text can look a key up, hashed as a key hashes its path.
struct AssetPathKeyHash {
  using is_transparent = void;
  std::size_t operator()(const AssetPathKey& key) const { return key.hash; }
  std::size_t operator()(std::string_view text) const { return AssetPathKey(text).hash; }
};
struct AssetPathKeyEqual {
  using is_transparent = void;
  bool operator()(const AssetPathKey& left, const AssetPathKey& right) const {
    return left.hash == right.hash && engine::SameText(left.text, right.text);
  }
  bool operator()(std::string_view left, const AssetPathKey& right) const {
    return left == right.text;
  }
  bool operator()(const AssetPathKey& left, std::string_view right) const {
    return left.text == right;
  }
};

// The one record of an asset path: the callbacks still waiting for it, the latest load and the
// number of referrer recordings. It keeps the handles of its own loads itself; while it keeps
// any, it keeps itself alive.
class AddressableAssetInfo : public std::enable_shared_from_this<AddressableAssetInfo> {
 public:
  AddressableAssetInfo(const AssetPathKey& path, AssetCallback callBack);

  const std::string& Path() const { return path_; }
  AssetPathKey Key() const { return {path_, pathHash_}; }
  bool IsDone() const { return handler.IsDone(); }
  std::int32_t RefCount() const { return refCount; }

  void IncrRefCount() { ++refCount; }
  // At 0 with the load done, the record's handles are released.
  void DecrRefCount();
  // Releases the handles recorded under the record.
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
  const std::size_t pathHash_;
  RecordedHandles recorded_;
};

}  // namespace Common::Utils
