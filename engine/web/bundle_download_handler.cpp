/*
 * Gathers a response body in memory and turns it into an asset bundle once the body is complete.
 * Receive only appends; Finish then loads the bytes directly or goes through the bundle cache.
 * Both ways end in Keep, which sets the bundle only on success.
 */
#include "engine/web/bundle_download_handler.h"

#include <fmt/format.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/world.h"

namespace engine {

BundleDownloadHandler::BundleDownloadHandler(std::optional<std::uint32_t> crc) : crc_(crc) {}

BundleDownloadHandler::BundleDownloadHandler(std::string bundleName, std::string hash,
                                             std::uint32_t crc)
    : bundleName_(std::move(bundleName)), hash_(std::move(hash)), cached_(true) {
  // A zero leaves crc_ empty, which skips the check. The other constructor keeps a given 0 as a
  // CRC.
  if (crc != 0) crc_ = crc;
}

Status BundleDownloadHandler::Receive(std::span<const std::uint8_t> data) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return {};
}

Status BundleDownloadHandler::Finish(const DownloadContext& context) {
  if (cached_) return FinishThroughCache(context);
  // Moves the collected bytes out, so a handler can finish only once.
  return Keep(AssetBundle::LoadFromMemory(std::move(bytes_), crc_));
}

Status BundleDownloadHandler::FinishThroughCache(const DownloadContext& context) {
  // Checked before storing, so that a bad download never replaces anything in the cache.
  if (crc_) {
    if (const std::uint32_t calculated = Crc32(bytes_); calculated != *crc_) {
      return Failure(fmt::format(
          "CRC mismatch: expected {0}, calculated {1} from the data. Will not cache bundle '{2}'",
          *crc_, calculated, bundleName_));
    }
  }
  ContentCatalog& catalog = context.world.Service<ContentCatalog>();
  AssetBundleRequestOptions options;
  options.bundleName = bundleName_;
  options.hash = hash_;
  if (Status cached = catalog.CacheBundle(options, bytes_); !cached) return cached;
  bytes_.clear();
  BundleCache& cache = catalog.Bundles();
  Status kept = Keep(AssetBundle::LoadFromFile(cache.PathFor(bundleName_, hash_)));
  // The CRC may be absent, and a file can match it without being a bundle. That shows only on
  // loading, after the store, so the entry is removed again and the load error is returned.
  if (!kept) cache.ClearByName(bundleName_);
  return kept;
}

Status BundleDownloadHandler::Keep(Expected<std::shared_ptr<AssetBundle>> bundle) {
  if (!bundle) return bundle.error();
  bundle_ = std::move(*bundle);
  return {};
}

}  // namespace engine
