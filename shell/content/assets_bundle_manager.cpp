/*
 * Serves path-based asset loads from bundles, through one record per bundle name. A load turns the
 * asset path into a bundle name, finds or makes the record, and lets the record load the bundle
 * inside the call or as a routine on the CoroutineController. Records sit in two maps, one for
 * files in the persistent data folder and one for packed files. Init must come first: a record
 * takes its dependency list from the root manifest when it is made and is not updated here
 * afterwards.
 */
#include "shell/content/assets_bundle_manager.h"

#include <fmt/format.h>

#include <filesystem>
#include <stdexcept>
#include <utility>

#include "engine/content/legacy_bundle_name.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/reflection_helper.h"

namespace Common::Utils {

namespace {

const engine::Paths& Paths() { return engine::World::Current().GetPaths(); }

void StartOnGlobalHost(engine::Routine routine) {
  CoroutineController::Instance().StartRoutine(std::move(routine));
}

}  // namespace

// The root bundle is looked up through the same path as other bundles, while the manifest is not
// loaded yet, so its own record gets an empty dependency list. The manifest is then read from that
// bundle.
void AssetsBundleManager::Init() {
  engine::LogInfo(
      fmt::format("[{0}]: AssetsBundleManager init!", ReflectionHelper::GetCurrentClassName()));
  // The content catalog's bundles stay loaded: the catalog's handles still refer to them, and
  // the two loads never share a bundle file.
  m_cacheAssetsBundle = {};
  m_localAssetsBundle = {};
  const InfoPtr root = GetAssetBundleInfo(
      _GenerateAssetBundleName(::Game::GameDefine::ASSETS_BUNDLE_MANAGER_ROOT_NAME));
  m_rootAssetBundle = root->AssetBundle();
  if (!m_rootAssetBundle) {
    throw std::runtime_error(fmt::format("[{0}]: the root bundle {1} does not load",
                                         ReflectionHelper::GetCurrentClassName(), root->Path()));
  }
  m_rootManifest =
      m_rootAssetBundle->LoadAsset<engine::AssetBundleManifest>(engine::kLegacyManifestAssetName);
}

// The order of the lookups decides which copy wins: a record from the persistent folder, then a
// file in that folder, then a packed record, and last a new packed record. Because the file check
// comes before the packed map, a file that arrives in the persistent folder later takes over from
// a packed record already made.
AssetsBundleManager::InfoPtr AssetsBundleManager::GetAssetBundleInfo(
    const std::string& _assetBundleName) {
  // Names other than the root's are lowered, so "UI" and "ui" share one record; the root name must
  // keep its capitals to match its file.
  const std::string name = _assetBundleName == ::Game::GameDefine::ASSETS_BUNDLE_MANAGER_ROOT_NAME
                               ? _assetBundleName
                               : engine::ToLowerAscii(_assetBundleName);
  if (auto cached = m_cacheAssetsBundle.find(name); cached != m_cacheAssetsBundle.end()) {
    ++cached->second->RefCount;
    return cached->second;
  }
  // A name from a downloaded manifest could lead out of its folder; such a bundle has no file.
  const bool usable = engine::IsUsableBundleFileName(name);
  const std::string cachedPath = Paths().persistentDataPath + "/" + name;
  // With an error code the check does not throw on a file system error; the file then counts as
  // absent.
  std::error_code failed;
  if (usable && std::filesystem::is_regular_file(cachedPath, failed)) {
    return Record(m_cacheAssetsBundle, name, cachedPath);
  }
  if (auto local = m_localAssetsBundle.find(name); local != m_localAssetsBundle.end()) {
    ++local->second->RefCount;
    return local->second;
  }
  // An unusable name still gets a record, with an empty path, so callers need no null check on the
  // record.
  return Record(m_localAssetsBundle, name,
                usable
                    ? Paths().streamingAssetsPath + "/" + engine::kLegacyPackedFolder + "/" + name
                    : std::string());
}

// Counts the first lookup here, as GetAssetBundleInfo does for the later ones. A missing manifest
// becomes an empty dependency list.
AssetsBundleManager::InfoPtr AssetsBundleManager::Record(
    engine::Dictionary<std::string, InfoPtr>& map, const std::string& name, std::string path) {
  auto info = std::make_shared<AssetBundleInfo>(
      std::move(path), name, GetAllDependencies(name).value_or(std::vector<std::string>{}));
  ++info->RefCount;
  map[name] = info;
  return info;
}

std::optional<std::vector<std::string>> AssetsBundleManager::GetAllDependencies(
    const std::string& name) const {
  if (!m_rootManifest) return std::nullopt;
  return m_rootManifest->GetAllDependencies(name);
}

std::shared_ptr<engine::AssetBundle> AssetsBundleManager::Load(const std::string& _path) {
  try {
    // Each call goes through GetAssetBundleInfo and so raises the record's RefCount, even when the
    // load then fails.
    return GetAssetBundleInfoByPath(_path)->AssetBundle();
  } catch (const std::exception&) {
    return nullptr;
  }
}

std::shared_ptr<engine::Asset> AssetsBundleManager::LoadAssetSync(const std::string& _path) {
  std::shared_ptr<engine::AssetBundle> bundle = Load(_path);
  return bundle ? bundle->LoadAsset(_GetAssetNameFromPath(_path)) : nullptr;
}

// The two phases share one fraction: with a TotalCount of 3, the bundle phase fills 0 to 3/4 and
// the asset phase the last quarter. A bundle progress of 0.5 is reported as 0.5 * 3 / 4 = 0.375.
// The bundle callback is null because the asset phase starts from the progress callback, once that
// sees a finished result.
std::shared_ptr<AssetBundleInfoLoadResult> AssetsBundleManager::LoadAssetAsync(
    const std::string& _path, AssetCallback _loaded, ProgressCallback _progress) {
  return LoadAsyncEx(
      _path, nullptr,
      [this, _path, _loaded, _progress](std::shared_ptr<AssetBundleInfoLoadResult> r) {
        if (r->IsDone()) {
          StartOnGlobalHost(LoadAssetFromBundle(r, _path, _loaded, _progress));
        } else if (_progress) {
          const float n = static_cast<float>(r->TotalCount());
          _progress(r->Progress() * n / (n + 1));
        }
      });
}

// The parameters are taken by value because the routine runs on over later frames, after the
// caller's own copies may be gone.
engine::Routine AssetsBundleManager::LoadAssetFromBundle(
    std::shared_ptr<AssetBundleInfoLoadResult> r, std::string _path, AssetCallback _loaded,
    ProgressCallback _progress) {
  const std::shared_ptr<engine::AssetBundle> bundle = r->AssetBundle();
  // A failed bundle ends the routine here, without a last progress report of 1.
  if (!bundle) {
    if (_loaded) _loaded(nullptr);
    co_return;
  }
  const float n = static_cast<float>(r->TotalCount());
  const std::string assetName = _GetAssetNameFromPath(_path);
  const auto request = bundle->LoadAssetAsync(assetName);
  while (!request.IsDone()) {
    // Continues where the bundle phase stopped: with n = 3, half of the asset gives (3 + 0.5) / 4
    // = 0.875.
    if (_progress) _progress((n + request.Progress()) / (n + 1));
    co_await engine::NextFrame();
  }
  if (_progress) _progress(1);
  engine::LogInfo(fmt::format("[{0}]: {1} async load asset {2} success!",
                              ReflectionHelper::GetCurrentClassName(), bundle->Name(), assetName));
  if (_loaded) _loaded(request.Result());
  co_await engine::NextFrame();
}

std::shared_ptr<AssetBundleInfoLoadResult> AssetsBundleManager::LoadAsyncEx(
    const std::string& _path, AssetBundleInfo::BundleCallback _loaded,
    AssetBundleInfo::ResultCallback _progress) {
  // The holder is shared because the routine may keep the callback after this method returns. The
  // returned pointer is set only if the routine reaches that callback before StartRoutine comes
  // back; otherwise it is null.
  auto made = std::make_shared<std::shared_ptr<AssetBundleInfoLoadResult>>();
  StartOnGlobalHost(GetAssetBundleInfoByPath(_path)->LoadAsyncEx(
      [made](std::shared_ptr<AssetBundleInfoLoadResult> r) { *made = std::move(r); },
      std::move(_loaded), std::move(_progress)));
  return *made;
}

void AssetsBundleManager::LoadCoroutine(const std::string& _path,
                                        AssetBundleInfo::BundleCallback _loaded) {
  StartOnGlobalHost(GetAssetBundleInfoByPath(_path)->LoadCoroutine(std::move(_loaded)));
}

void AssetsBundleManager::LoadAsync(const std::string& _path,
                                    AssetBundleInfo::BundleCallback _loaded,
                                    AssetBundleInfo::RequestCallback _progress) {
  StartOnGlobalHost(
      GetAssetBundleInfoByPath(_path)->LoadAsync(std::move(_loaded), std::move(_progress)));
}

void AssetsBundleManager::LoadAssetCoroutine(const std::string& _path, AssetCallback _loaded) {
  StartOnGlobalHost(GetAssetBundleInfoByPath(_path)->LoadCoroutine(
      [name = _GetAssetNameFromPath(_path), _loaded](std::shared_ptr<engine::AssetBundle> bundle) {
        if (_loaded) _loaded(bundle ? bundle->LoadAsset(name) : nullptr);
      }));
}

std::string AssetsBundleManager::_GenerateAssetBundleName(const std::string& _path) {
  return engine::LegacyBundleName(_path);
}

std::string AssetsBundleManager::_GetAssetNameFromPath(const std::string& _path) {
  return engine::LegacyAssetName(_path);
}

AssetsBundleManager::InfoPtr AssetsBundleManager::GetAssetBundleInfoByPath(
    const std::string& _path) {
  return GetAssetBundleInfo(_GenerateAssetBundleName(_path));
}

}  // namespace Common::Utils
