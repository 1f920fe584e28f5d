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
  if (crc != 0) crc_ = crc;
}

bool BundleDownloadHandler::Receive(std::span<const std::uint8_t> data, std::string&) {
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return true;
}

bool BundleDownloadHandler::Finish(const DownloadContext& context, std::string& error) {
  if (cached_) return FinishThroughCache(context, error);
  return Keep(AssetBundle::LoadFromMemory(std::move(bytes_), crc_), error);
}

bool BundleDownloadHandler::FinishThroughCache(const DownloadContext& context, std::string& error) {
  // Checked before storing, so that a bad download never replaces anything in the cache.
  if (crc_) {
    if (const std::uint32_t calculated = Crc32(bytes_); calculated != *crc_) {
      error = fmt::format(
          "CRC mismatch: expected {0}, calculated {1} from the data. Will not cache bundle '{2}'",
          *crc_, calculated, bundleName_);
      return false;
    }
  }
  ContentCatalog& catalog = context.world.Service<ContentCatalog>();
  AssetBundleRequestOptions options;
  options.bundleName = bundleName_;
  options.hash = hash_;
  if (Status cached = catalog.CacheBundle(options, bytes_); !cached) {
    error = cached.error().message;
    return false;
  }
  bytes_.clear();
  BundleCache& cache = catalog.Bundles();
  if (Keep(AssetBundle::LoadFromFile(cache.PathFor(bundleName_, hash_)), error)) return true;
  cache.ClearByName(bundleName_);
  return false;
}

bool BundleDownloadHandler::Keep(Expected<std::shared_ptr<AssetBundle>> bundle,
                                 std::string& error) {
  if (!bundle) {
    error = bundle.error().message;
    return false;
  }
  bundle_ = std::move(*bundle);
  return true;
}

}  // namespace engine
