/*
 * Decides where each bundle is loaded from and runs catalog loads to their end inside the call.
 * The catalog calls TransformFunc for a location once ResetTransformFunc has installed it.
 * LoadObject and Instantiate find a location, copy it so that it names the synchronous providers,
 * start the catalog's load and check at once that it is finished. Init has to add those providers
 * before such a load, as the copies refer to them by id.
 */
#include "shell/content/catalog/catalog_ex.h"

#include <stdexcept>

#include "engine/content/catalog_data.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/content/catalog/bundle_name.h"
#include "shell/content/catalog/sync_bundle_provider.h"
#include "shell/content/catalog/sync_bundled_asset_provider.h"
#include "shell/content/catalog/sync_resource_location.h"
#include "shell/content/downloader.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"

namespace Common::Extend {

namespace {

using engine::LocationPtr;

engine::ContentCatalog& Catalog() {
  return engine::World::Current().Service<engine::ContentCatalog>();
}

// With a content server, the CRC must match the one in the built-in map; without one, being listed
// is enough. An entry with no location or no bundle data has no CRC to match, so it serves only in
// the second case.
bool PackedCopyServes(const std::string& name, std::uint32_t crc, bool noContentServer) {
  const auto& map = Common::Utils::ResManager::Instance().AssetBundleMap();
  auto found = map.find(name);
  if (found == map.end()) return false;
  const auto& packed = found->second ? found->second->Data() : std::nullopt;
  return noContentServer || (packed && packed->crc == crc);
}

std::string NullResult(const char* text, const std::string& key, const std::string& error) {
  std::string message = text + key;
  if (!error.empty()) message += " Exception: " + error;
  return message;
}

// Throws when the handle is not done or done without a result, releasing it first.
void CheckFinished(const engine::AsyncOperationHandle& handle, bool hasResult, const char* notDone,
                   const char* noResult, const std::string& key) {
  if (!handle.IsDone()) {
    handle.Release();
    throw std::runtime_error(notDone + key);
  }
  if (!hasResult) {
    // The error text is copied before the release, while the handle still refers to its operation.
    const std::string error = handle.OperationException();
    handle.Release();
    throw std::runtime_error(NullResult(noResult, key, error));
  }
}

}  // namespace

void CatalogEx::Init() {
  Catalog().AddProvider(std::make_shared<SyncBundledAssetProvider>());
  Catalog().AddProvider(std::make_shared<SyncBundleProvider>());
}

void CatalogEx::ResetTransformFunc() {
  Catalog().SetInternalIdTransform(&CatalogEx::TransformFunc);
}

std::string CatalogEx::TransformFunc(const engine::IResourceLocation& location) {
  const auto& options = location.Data();
  // A location without bundle data is not a bundle, so the choice of source does not apply to it.
  if (!options) return location.InternalId();
  const std::string name = PlainBundleName(location.PrimaryKey(), options->hash);
  if (!engine::IsSafeRelativeName(name)) {
    engine::LogError("The bundle name " + name + " would leave its folder; it is not loaded");
    return {};
  }
  const std::string& cdn = Game::GameDefine::ASSETS_CDN_URL();
  // If the map lists "ui.bundle" with CRC 7, a catalog asking for CRC 7 gets the packed file,
  // while one asking for 9 goes on to the server address or the downloader's file.
  if (PackedCopyServes(name, options->crc, cdn.empty())) {
    return Catalog().RuntimePath() + "/" + name;
  }
  std::string url = cdn + "/" + name;
  if (Game::GameDefine::VersionInfo::CustomDownloader() &&
      Common::Utils::Downloader::IsUrlCached(url, options->hash, options->crc)) {
    return Common::Utils::Downloader::GetUrlCachedPath(url, options->hash);
  }
  return url;
}

LocationPtr CatalogEx::GetResourceLocation(const std::string& key, const std::string& type) {
  std::vector<LocationPtr> locations;
  for (const auto& locator : Catalog().ResourceLocators()) {
    // A locator that claims the key but adds no location is passed over, and the next one is
    // asked.
    if (locator->Locate(key, type, locations) && !locations.empty()) return locations.front();
  }
  return nullptr;
}

// Locations of other providers come back unchanged and keep their own way of loading, which may
// not finish inside the call; the callers then throw.
LocationPtr CatalogEx::CreateSyncResLocation(const LocationPtr& location) {
  if (location->ProviderId().find(engine::ContentCatalog::kBundledAssetProvider) ==
      std::string::npos) {
    return location;
  }
  // The copy starts with no dependencies, because the original's still name their own providers.
  // Each direct dependency is added below as a copy under the synchronous bundle provider, with no
  // dependencies of its own, and the catalog's location stays untouched.
  auto copy = std::make_shared<SyncResourceLocation>(
      location, SyncBundledAssetProvider::kProviderId, std::vector<LocationPtr>{});
  for (const LocationPtr& dependency : location->Dependencies()) {
    copy->AddDependency(std::make_shared<SyncResourceLocation>(
        dependency, SyncBundleProvider::kProviderId, std::vector<LocationPtr>{}));
  }
  return copy;
}

std::shared_ptr<engine::Object> CatalogEx::LoadObject(const std::string& key,
                                                      const std::string& type,
                                                      const TrackCallback& track) {
  LocationPtr location = GetResourceLocation(key, type);
  if (!location) return nullptr;
  engine::AsyncOperationHandle handle =
      Catalog().LoadAssetAsync(CreateSyncResLocation(location), type);
  // The result is read straight after the start, with no waiting; this relies on the synchronous
  // providers having completed the handle by now.
  std::shared_ptr<engine::Object> result = handle.Result();
  CheckFinished(handle, result != nullptr, "Sync LoadAsset failed to load in a sync way! ",
                "Sync LoadAsset has null result ", key);
  // On success the handle is not released here. The callback is the caller's one way to get it,
  // and it runs only after the checks have passed.
  if (track) track(handle, key);
  return result;
}

engine::Ref<engine::SceneObject> CatalogEx::Instantiate(const std::string& key,
                                                        engine::Transform* parent,
                                                        bool inWorldSpace, TrackCallback track) {
  LocationPtr location = GetResourceLocation(key, engine::ContentCatalog::kSceneObjectType);
  if (!location) return {};
  engine::AsyncOperationHandle handle =
      Catalog().InstantiateAsync(CreateSyncResLocation(location), parent, inWorldSpace);
  auto instance = handle.ResultAs<engine::SceneObject>();
  // An instance can exist and yet be destroyed already, so the pointer alone does not prove
  // success.
  const bool alive = instance && !instance->IsDestroyed();
  CheckFinished(handle, alive, "Sync Instantiate failed to finish! ",
                "Sync Instantiate has null result ", key);
  if (track) track(handle, key);
  return engine::Ref<engine::SceneObject>(instance.get());
}

}  // namespace Common::Extend
