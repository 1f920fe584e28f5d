// The resource manager's bundle map of the packed catalog and its choice of bundles to fetch.
#include <set>

#include "engine/content/bundle_cache.h"
#include "engine/content/content_catalog.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/content/catalog/bundle_name.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/downloader.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"

namespace Common::Utils {

namespace {

using engine::ContentCatalog;
using engine::LocationPtr;

// Builds two views of the content's bundles. GetAssetBundleMap maps plain bundle names to their
// locations in the packed catalog and keeps the result. CullAndConvertValidKeyList walks a
// catalog's location map, picks the bundles that still have to be fetched and wraps them as the
// dependencies of one location, which can then be measured or downloaded as a unit.
ContentCatalog& Catalog() { return engine::World::Current().Service<ContentCatalog>(); }

// Given text wins over the loaded catalogs. Text that does not parse yields null and does not fall
// back to them; absent or empty text takes the first locator that is a location map.
std::shared_ptr<engine::ResourceLocationMap> SourceLocator(
    const std::optional<std::string>& catalogText) {
  if (catalogText && !catalogText->empty()) {
    try {
      return engine::ContentCatalogData::Parse(*catalogText, "");
    } catch (const std::exception& error) {
      engine::LogError(std::string("The packed catalog gives no bundle map: ") + error.what());
      return nullptr;
    }
  }
  for (const auto& locator : Catalog().ResourceLocators()) {
    if (auto map = std::dynamic_pointer_cast<engine::ResourceLocationMap>(locator)) return map;
  }
  return nullptr;
}

// Whether the bundle of this location is to be fetched (see CullAndConvertValidKeyList).
bool ToFetch(const LocationPtr& location) {
  // The caller has already checked that Data() holds a value.
  const engine::AssetBundleRequestOptions& options = *location->Data();
  if (Game::GameDefine::VersionInfo::CustomDownloader()) {
    const std::string address = Common::Extend::CatalogEx::TransformFunc(*location);
    return address.starts_with("http") &&
           !Downloader::IsUrlCached(address, options.hash, options.crc);
  }
  if (Catalog().DownloadSize(*location) < 1) return false;
  // The check has a side effect: once a download is due, the cached bundles of this name are
  // cleared.
  Catalog().Bundles().ClearByName(options.bundleName);
  return true;
}

}  // namespace

const ResManager::BundleMap& ResManager::GetAssetBundleMap(
    const std::optional<std::string>& catalogText) {
  // The first call decides. Later calls ignore their catalogText, and an empty map left by a
  // failed parse is kept too.
  if (m_assetBundleMap) return *m_assetBundleMap;
  m_assetBundleMap = std::make_shared<BundleMap>();
  auto locator = SourceLocator(catalogText);
  if (!locator) return *m_assetBundleMap;
  for (const auto& [key, locations] : locator->Locations()) {
    if (!key.ends_with(".bundle")) continue;
    // When two locations share a plain name, the one visited last stays in the map.
    for (const LocationPtr& location : locations) {
      if (!location->Data()) continue;
      (*m_assetBundleMap)[Common::Extend::PlainBundleName(key, location->Data()->hash)] = location;
    }
  }
  return *m_assetBundleMap;
}

std::vector<LocationPtr> ResManager::CullAndConvertValidKeyList(
    const engine::ResourceLocationMap::Map& map, std::vector<LocationPtr>& out) {
  out.clear();
  std::set<std::string> seen;
  for (const auto& [key, locations] : map) {
    // An exception ends the work on this key only; locations already chosen stay in the list.
    try {
      for (const LocationPtr& location : locations) {
        const auto& options = location ? location->Data() : std::nullopt;
        if (!options) continue;
        const std::string name =
            Common::Extend::PlainBundleName(location->PrimaryKey(), options->hash);
        // The name is marked as seen before ToFetch is asked, so the first location of a name
        // decides even when it needs no fetch.
        if (!name.ends_with(".bundle") || !seen.insert(name).second) continue;
        if (ToFetch(location)) out.push_back(location);
      }
    } catch (const std::exception& error) {
      engine::LogError(std::string("CullAndConvertValidKeyList skips the rest of ") + key + ": " +
                       error.what());
    }
  }
  auto fetch = std::make_shared<engine::ResourceLocation>(
      kFetchLocationKey, Catalog().RuntimePath() + "/settings.json",
      ContentCatalog::kJsonAssetProvider, "String", out);
  return {fetch};
}

}  // namespace Common::Utils
