#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/content/asset.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace Common::Utils {

// The record of one asset path of the older path-based loads: the object loaded from the
// path's bundle (AssetsBundleManager), or else from the built-in resources. A path holding
// "Resources/" loads from the built-in resources alone, synchronously with "Resources/" taken
// out of the path. Records are never released; a failed load is tried again on the next access.
class AssetInfo : public std::enable_shared_from_this<AssetInfo> {
 public:
  using ObjectCallback = std::function<void(engine::Ref<engine::Object>)>;
  using ProgressCallback = std::function<void(float)>;

  std::string AssetType;  // kept for callers; the loads do not use it
  std::string Path;
  std::int32_t RefCount = 0;  // grows on every lookup; nothing lowers it

  bool IsValid() const { return m_object != nullptr; }
  bool IsLoading() const { return m_bIsLoading; }
  bool IsDone() const { return IsValid() && !m_bIsLoading; }

  // Loaded inside the call on the first access. A prefab gives its template scene object.
  std::shared_ptr<engine::Object> AssetObject();
  engine::Routine GetCoroutineObject(ObjectCallback _loaded);
  // The bundle attempt first, then the built-in resources; `_loaded` is called once, with none
  // when neither has the asset.
  engine::Routine GetAsyncObject(ObjectCallback _loaded, ProgressCallback _progress = nullptr);

 private:
  // The bundle attempt of GetAsyncObject; the flag is set once it has ended, with an object
  // or none.
  std::shared_ptr<bool> StartBundleAttempt(const ProgressCallback& _progress);
  void Keep(std::shared_ptr<engine::Asset> asset);
  void Deliver(const ObjectCallback& _loaded) const;

  std::shared_ptr<engine::Object> m_object;
  std::shared_ptr<engine::Asset> m_asset;  // what holds m_object: for a prefab, the prefab
  bool m_bIsLoading = false;
};

}  // namespace Common::Utils
