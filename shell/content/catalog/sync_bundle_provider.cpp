/*
 * Provides bundles to the catalog without waiting for later frames. Provide makes a resource,
 * which asks the catalog for the bundle's path and loads a local file directly. For a remote
 * address it downloads nothing: it tries the catalog's bundle cache and then the packed copy.
 * Either way the handle is completed before Load returns, with the resource or with a failure, and
 * Release later unloads the bundle that the resource holds.
 */
#include "shell/content/catalog/sync_bundle_provider.h"

#include <fmt/format.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "shell/content/catalog/bundle_name.h"

namespace Common::Extend {

namespace {

// A CRC of 0 asks for no check.
std::optional<std::uint32_t> CrcOf(
    const std::optional<engine::AssetBundleRequestOptions>& options) {
  if (!options || options->crc == 0) return std::nullopt;
  return options->crc;
}

// Drops the reason for a failure; callers see only null, and go on to another copy or report the
// path themselves.
std::shared_ptr<engine::AssetBundle> LoadFile(const std::string& path,
                                              std::optional<std::uint32_t> crc) {
  auto bundle = engine::AssetBundle::LoadFromFile(path, crc);
  return bundle ? *bundle : nullptr;
}

}  // namespace

void SyncBundleProvider::SyncAssetBundleResource::Load(const engine::ProvideHandle& handle) {
  const std::string path = handle.Catalog().TransformInternalId(handle.Location());
  if (engine::ContentCatalog::IsRemote(path)) {
    LoadRemote(handle);
  } else {
    m_AssetBundle = LoadFile(path, CrcOf(handle.Location().Data()));
  }
  if (!m_AssetBundle) {
    engine::LogError("the bundle failed " + path);
    handle.Complete(engine::Failure("the bundle failed " + path));
    return;
  }
  // The resource must already be owned by a shared pointer for this, as it is in Provide. The cast
  // gives the interface pointer type that Release looks for.
  handle.Complete(std::shared_ptr<engine::IAssetBundleResource>(shared_from_this()));
}

void SyncBundleProvider::SyncAssetBundleResource::LoadRemote(const engine::ProvideHandle& handle) {
  const auto& options = handle.Location().Data();
  engine::BundleCache& cache = handle.Catalog().Bundles();
  // With useCrcForCachedBundle set, the cache is not asked first whether it holds this hash; an
  // empty path then means there is no file to try.
  if (options &&
      (options->useCrcForCachedBundle || cache.IsCached(options->bundleName, options->hash))) {
    const std::string cached = cache.PathFor(options->bundleName, options->hash);
    if (!cached.empty()) m_AssetBundle = LoadFile(cached, CrcOf(options));
  }
  // Also reached when a cached file exists but fails to load or to match its CRC.
  if (!m_AssetBundle) LoadPackedCopy(handle);
}

void SyncBundleProvider::SyncAssetBundleResource::LoadPackedCopy(
    const engine::ProvideHandle& handle) {
  const engine::IResourceLocation& location = handle.Location();
  const auto& options = location.Data();
  const std::string name = PlainBundleName(location.PrimaryKey(), options ? options->hash : "");
  const std::optional<std::string> path = JoinInside(handle.Catalog().RuntimePath(), name);
  // Returning without a bundle is enough here, as Load then reports the failure and completes the
  // handle.
  if (!path) return;
  engine::Expected<std::string> text = engine::ReadWholeFile(*path);
  if (!text) return;
  std::vector<std::uint8_t> bytes(text->begin(), text->end());
  if (const std::optional<std::uint32_t> expected = CrcOf(options)) {
    if (const std::uint32_t crc = engine::Crc32(bytes); crc != *expected) {
      engine::LogWarning(
          fmt::format("The packed copy {} is loaded without its CRC check: {} differs from {}",
                      *path, crc, *expected));
    }
  }
  // No CRC is passed, so a mismatch does not stop the load: with 7 expected and 9 found, the
  // warning is logged and the bundle is still used.
  auto bundle = engine::AssetBundle::LoadFromMemory(std::move(bytes));
  if (bundle) m_AssetBundle = *bundle;
}

// Dropping the pointer makes a second call do nothing.
void SyncBundleProvider::SyncAssetBundleResource::Unload() {
  if (m_AssetBundle) m_AssetBundle->Unload(true);
  m_AssetBundle.reset();
}

void SyncBundleProvider::Provide(engine::ProvideHandle handle) {
  // The temporary pointer ends with this statement; on success the resource lives on through the
  // pointer given to the handle.
  std::make_shared<SyncAssetBundleResource>()->Load(handle);
}

void SyncBundleProvider::Release(const engine::IResourceLocation& location, const std::any& asset) {
  if (!asset.has_value()) {
    engine::LogWarning(fmt::format(
        "Releasing null asset bundle from location {0}.  This is an indication that the bundle "
        "failed to load.",
        location.ToString()));
    return;
  }
  const auto* held = std::any_cast<std::shared_ptr<engine::IAssetBundleResource>>(&asset);
  // A value of another type is left alone, without a warning.
  if (!held) return;
  if (auto* resource = dynamic_cast<SyncAssetBundleResource*>(held->get())) resource->Unload();
}

}  // namespace Common::Extend
