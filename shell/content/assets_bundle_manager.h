#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/asset.h"
#include "engine/content/asset_bundle.h"
#include "engine/content/asset_bundle_manifest.h"
#include "engine/core/dictionary.h"
#include "engine/core/routine.h"
#include "shell/content/asset_bundle_info.h"
#include "shell/foundation/singleton.h"

namespace Common::Utils {

// The bundles of the older path-based loads: every folder's assets share one bundle, named by
// engine::LegacyBundleName. A bundle is taken from the persistent data folder when the file is
// there, else from the packed application's "!assets/" folder; the root bundle "AssetBundles"
// holds the manifest of every bundle's dependencies. Records and loaded bundles are never
// released. Creating the manager throws when the root bundle does not load.
class AssetsBundleManager : public Common::Template::Singleton<AssetsBundleManager> {
 public:
  using InfoPtr = std::shared_ptr<AssetBundleInfo>;
  using AssetCallback = std::function<void(std::shared_ptr<engine::Asset>)>;
  using ProgressCallback = std::function<void(float)>;

  // The bundle's record, made on first use; never null. Each lookup adds 1 to its RefCount.
  InfoPtr GetAssetBundleInfo(const std::string& _assetBundleName);
  // None without a manifest.
  std::optional<std::vector<std::string>> GetAllDependencies(const std::string& name) const;

  // The bundle of the asset's folder, loaded inside the call; none on any failure.
  std::shared_ptr<engine::AssetBundle> Load(const std::string& _path);
  // The asset from that bundle; none when the bundle or the asset is not there.
  std::shared_ptr<engine::Asset> LoadAssetSync(const std::string& _path);
  // The bundle and then the asset, over frames; `_progress` sees one fraction for both phases.
  // `_loaded` receives none when the bundle does not load. Returns the bundle load's progress.
  std::shared_ptr<AssetBundleInfoLoadResult> LoadAssetAsync(const std::string& _path,
                                                            AssetCallback _loaded,
                                                            ProgressCallback _progress = nullptr);
  std::shared_ptr<AssetBundleInfoLoadResult> LoadAsyncEx(
      const std::string& _path, AssetBundleInfo::BundleCallback _loaded,
      AssetBundleInfo::ResultCallback _progress = nullptr);
  void LoadCoroutine(const std::string& _path, AssetBundleInfo::BundleCallback _loaded);
  void LoadAsync(const std::string& _path, AssetBundleInfo::BundleCallback _loaded,
                 AssetBundleInfo::RequestCallback _progress = nullptr);
  void LoadAssetCoroutine(const std::string& _path, AssetCallback _loaded);

  engine::Dictionary<std::string, InfoPtr> m_cacheAssetsBundle;
  engine::Dictionary<std::string, InfoPtr> m_localAssetsBundle;
  std::shared_ptr<engine::AssetBundle> m_rootAssetBundle;
  std::shared_ptr<engine::AssetBundleManifest> m_rootManifest;

 protected:
  void Init() override;

 private:
  friend class Common::Template::Singleton<AssetsBundleManager>;
  AssetsBundleManager() = default;

  static std::string _GenerateAssetBundleName(const std::string& _path);
  static std::string _GetAssetNameFromPath(const std::string& _path);
  InfoPtr GetAssetBundleInfoByPath(const std::string& _path);
  InfoPtr Record(engine::Dictionary<std::string, InfoPtr>& map, const std::string& name,
                 std::string path);
  engine::Routine LoadAssetFromBundle(std::shared_ptr<AssetBundleInfoLoadResult> r,
                                      std::string _path, AssetCallback _loaded,
                                      ProgressCallback _progress);
};

}  // namespace Common::Utils
