#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/deferred_load.h"
#include "engine/core/routine.h"

namespace Common::Utils {

// The progress of one asynchronous bundle load. Only the holder of the updater that the
// constructor hands out can change it. Done means finished: with the bundle, or without one
// after a failure, so that whoever waits for it stops waiting.
class AssetBundleInfoLoadResult {
 public:
  using UpdateAssetBundleInfoLoadResult =
      std::function<void(float _progress, std::uint32_t _loadedCount, bool _isDone,
                         std::shared_ptr<engine::AssetBundle> _ab)>;

  AssetBundleInfoLoadResult(std::uint32_t _totalCount, UpdateAssetBundleInfoLoadResult& updater);
  // The updater refers to this object.
  AssetBundleInfoLoadResult(const AssetBundleInfoLoadResult&) = delete;
  AssetBundleInfoLoadResult& operator=(const AssetBundleInfoLoadResult&) = delete;

  float Progress() const { return m_progress; }
  bool IsDone() const { return m_isDone; }
  std::uint32_t TotalCount() const { return m_totalCount; }
  std::uint32_t LoadedCount() const { return m_loadedCount; }
  std::shared_ptr<engine::AssetBundle> AssetBundle() const { return m_assetBundle; }

 private:
  void UpdateProperty(float _progress, std::uint32_t _loadedCount, bool _isDone,
                      std::shared_ptr<engine::AssetBundle> _ab);

  float m_progress = 0;
  bool m_isDone = false;
  std::uint32_t m_totalCount;
  std::uint32_t m_loadedCount = 0;
  std::shared_ptr<engine::AssetBundle> m_assetBundle;
};

// One bundle file of the older path-based loads, its dependencies (direct and indirect, in load
// order) and, once loaded, the bundle, which then stays loaded. The routines run on the global
// routine host; every callback may be absent.
class AssetBundleInfo : public std::enable_shared_from_this<AssetBundleInfo> {
 public:
  using BundleCallback = std::function<void(std::shared_ptr<engine::AssetBundle>)>;
  using ResultCallback = std::function<void(std::shared_ptr<AssetBundleInfoLoadResult>)>;
  using RequestCallback = std::function<void(const engine::LoadRequest<engine::AssetBundle>&)>;

  AssetBundleInfo(std::string path, std::string name);
  AssetBundleInfo(std::string path, std::string name, std::vector<std::string> dependencies);

  bool IsValid() const { return m_assetBundle != nullptr; }
  bool IsLoading() const { return m_bIsLoading; }
  bool IsDone() const { return IsValid() && !m_bIsLoading; }
  const std::string& Name() const { return m_name; }
  const std::string& Path() const { return m_path; }
  const std::vector<std::string>& Dependencies() const { return m_arrDependencies; }
  std::int32_t RefCount = 0;

  // Loads the dependencies and then the bundle inside the call, the first time; none when the
  // file does not load. Throws when a dependency does not load.
  std::shared_ptr<engine::AssetBundle> AssetBundle();

  // The synchronous load spread over a frame; a load under way elsewhere is not waited for.
  engine::Routine LoadCoroutine(BundleCallback _loaded);
  // The bundle's own file only, without its dependencies. Like LoadAsyncEx, a load that finds
  // another one under way waits for it and shares its bundle, so a bundle file is opened once.
  engine::Routine LoadAsync(BundleCallback _loaded, RequestCallback _progress = nullptr);
  // Dependencies in parallel, each first with its own, then the bundle; `_rt` receives the
  // progress object before the first frame passes. A second load while one is under way waits
  // for it and shares its bundle. Throws once it has reported a file that did not load.
  engine::Routine LoadAsyncEx(ResultCallback _rt, BundleCallback _loaded, ResultCallback _progress);

 private:
  using ArrivingResult = std::shared_ptr<std::shared_ptr<AssetBundleInfoLoadResult>>;

  // Starts the dependency's LoadAsyncEx on the global routine host; its progress object arrives
  // in the result.
  static ArrivingResult StartDependencyLoad(AssetBundleInfo& dependency);
  static engine::WaitAwaiter UntilArrived(ArrivingResult arrived);
  engine::WaitAwaiter UntilLoadEnds();
  void LoadWithDependencies();
  void LoadDependencies();
  std::shared_ptr<engine::AssetBundle> OpenFile() const;
  engine::Routine WaitForOtherLoad(
      std::shared_ptr<AssetBundleInfoLoadResult> r,
      AssetBundleInfoLoadResult::UpdateAssetBundleInfoLoadResult update, BundleCallback _loaded,
      ResultCallback _progress);

  bool m_bIsLoading = false;
  std::string m_name;
  std::vector<std::string> m_arrDependencies;
  std::shared_ptr<engine::AssetBundle> m_assetBundle;
  std::string m_path;
};

}  // namespace Common::Utils
