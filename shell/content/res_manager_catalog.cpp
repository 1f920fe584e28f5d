// The resource manager's catalog operations for the update launcher: initialisation, runtime
// data, the remote catalog's hash, catalog updates, download sizes, downloads and cache clears.
#include <utility>

#include "engine/content/content_catalog.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"

namespace Common::Utils {

namespace {

using engine::AsyncOperationHandle;
using engine::ContentCatalog;
using engine::LocationPtr;

// Wraps the content catalog's asynchronous operations for a launcher that updates content. The
// usual path is to initialise, load the runtime data, derive the remote and the cached catalog
// address from it, fetch the remote hash, swap in the new catalog, then measure and download
// bundles. Operations that take a referrer pass their handle through Track, which hooks up the
// callback and records the handle under that referrer; the address helpers only compute strings.
ContentCatalog& Catalog() { return engine::World::Current().Service<ContentCatalog>(); }

// Addresses by their locations, locations as themselves.
std::vector<LocationPtr> LocationsOf(const std::vector<ResManager::CatalogKey>& keys) {
  // The order of the keys is kept and duplicates are not removed. An address may add several
  // locations, or none if nothing is found.
  std::vector<LocationPtr> locations;
  for (const ResManager::CatalogKey& key : keys) {
    if (const auto* location = std::get_if<LocationPtr>(&key)) {
      locations.push_back(*location);
    } else {
      std::vector<LocationPtr> found = Catalog().LocateAll({std::get<std::string>(key)});
      locations.insert(locations.end(), found.begin(), found.end());
    }
  }
  return locations;
}

}  // namespace

AsyncOperationHandle ResManager::Track(const AsyncOperationHandle& handle, const Referrer& referrer,
                                       HandleCallback callBack) {
  // An empty callback is not registered, since calling an empty std::function throws.
  if (callBack) {
    handle.Completed(
        [callBack = std::move(callBack)](AsyncOperationHandle done) { callBack(done); });
  }
  // The reference is recorded for every handle, with or without a callback, so the operation is
  // held under its referrer.
  CreateReference(handle, referrer);
  return handle;
}

// The placeholder in braces is left unresolved here; AGetCachedCatalogUrl resolves it once the
// file name is appended.
std::string ResManager::CatalogCacheDataFolder() {
  return std::string("{") + ContentCatalog::kPersistentDataPathName + "}/" +
         Catalog().CacheFolderName() + "/";
}

AsyncOperationHandle ResManager::AutoUpdateInitializeAsync(const Referrer& referrer,
                                                           HandleCallback callBack) {
  return Track(Catalog().InitializeAsync(), referrer, std::move(callBack));
}

AsyncOperationHandle ResManager::ALoadRuntimeData(const Referrer& referrer,
                                                  HandleCallback callBack) {
  // The location is built by hand from the runtime path, so reading the settings needs no catalog
  // entry for them.
  auto location = std::make_shared<engine::ResourceLocation>(
      "RuntimeData", Catalog().RuntimePath() + "/settings.json", ContentCatalog::kJsonAssetProvider,
      ContentCatalog::kRuntimeDataType);
  return Track(Catalog().ProvideResource(location, ContentCatalog::kRuntimeDataType), referrer,
               std::move(callBack));
}

std::optional<std::string> ResManager::AGetRemoteCatalogUrl(
    const engine::RuntimeData& runtimeData) {
  // Only the first catalog location is used, and with none there is no address to give.
  if (runtimeData.catalogLocations.empty()) return std::nullopt;
  // The location names the hash file, and the catalog lies beside it: catalog_1000.hash becomes
  // catalog_1000.json. Placeholders are resolved after the replacement.
  return Catalog().ResolvePlaceholders(
      engine::ReplaceAll(runtimeData.catalogLocations.front()->InternalId(), ".hash", ".json"));
}

// Only the file name of the remote address is kept, so /cdn/catalog_1000.json maps to
// catalog_1000.json in the cache folder.
std::string ResManager::AGetCachedCatalogUrl(const std::string& remoteCatalogUrl) {
  return Catalog().ResolvePlaceholders(CatalogCacheDataFolder() +
                                       engine::FileNameOf(remoteCatalogUrl));
}

AsyncOperationHandle ResManager::CheckCatalog(const std::string& remoteCatalogUrl,
                                              const Referrer& referrer, HandleCallback callBack) {
  // Reverses the replacement of AGetRemoteCatalogUrl. ReplaceAll changes each ".json" in the
  // address, not just the ending.
  const std::string hashUrl = engine::ReplaceAll(remoteCatalogUrl, ".json", ".hash");
  // The address serves as both key and internal id, and the text provider makes the handle's value
  // the hash as a string.
  auto location = std::make_shared<engine::ResourceLocation>(
      hashUrl, hashUrl, ContentCatalog::kTextProvider, "String");
  return Track(Catalog().ProvideResource(location, "String"), referrer, std::move(callBack));
}

// The caller puts the new catalog at cachedCatalogPath beforehand; this call only asks for the
// swap.
AsyncOperationHandle ResManager::UpdateCatalogs(const std::string& cachedCatalogPath,
                                                const Referrer& referrer, HandleCallback callBack) {
  return Track(Catalog().SwapContentCatalogAsync(cachedCatalogPath), referrer, std::move(callBack));
}

AsyncOperationHandle ResManager::GetDownloadSizeAsync(const std::vector<CatalogKey>& keys,
                                                      const Referrer& referrer,
                                                      HandleCallback callBack) {
  // Addresses are turned into locations first, so both kinds of key can be mixed in one request.
  return Track(Catalog().GetDownloadSizeAsync(LocationsOf(keys)), referrer, std::move(callBack));
}

AsyncOperationHandle ResManager::DownloadDependenciesAsync(const std::vector<CatalogKey>& keys,
                                                           const Referrer& referrer,
                                                           HandleCallback callBack) {
  std::vector<LocationPtr> locations;
  for (const CatalogKey& key : keys) {
    const auto* location = std::get_if<LocationPtr>(&key);
    locations.push_back(location ? *location : nullptr);
  }
  return Track(Catalog().DownloadDependenciesAsync(locations), referrer, std::move(callBack));
}

// This overload takes no referrer and bypasses Track, so the handle is not recorded in the
// manager; the caller gets it directly.
AsyncOperationHandle ResManager::ClearDependencyCacheAsync(
    const std::vector<LocationPtr>& locations) {
  return Catalog().ClearDependencyCacheAsync(locations, true);
}

AsyncOperationHandle ResManager::ClearDependencyCacheAsync(const std::vector<CatalogKey>& keys,
                                                           const Referrer& referrer,
                                                           HandleCallback callBack) {
  // Unlike the overload for plain locations, this one accepts addresses too and records the handle
  // under the referrer.
  return Track(Catalog().ClearDependencyCacheAsync(LocationsOf(keys)), referrer,
               std::move(callBack));
}

}  // namespace Common::Utils
