#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/expected.h"
#include "engine/web/download_handler.h"

namespace engine {

class AssetBundle;

// Loads the body as an asset bundle, checking the zlib CRC-32 of the whole file when one is
// given. With a bundle name and version hash the download is first stored in the World's bundle
// cache (ContentCatalog::Bundles()) as that version and loaded from there; a CRC of 0 then checks
// nothing, as in catalog entries. A CRC mismatch, a failed store or a file that is not a bundle
// fails the request, and a bad download is never kept in the cache.
class BundleDownloadHandler : public DownloadHandler {
 public:
  explicit BundleDownloadHandler(std::optional<std::uint32_t> crc = std::nullopt);
  BundleDownloadHandler(std::string bundleName, std::string hash, std::uint32_t crc);

  // The loaded bundle once the request has succeeded.
  const std::shared_ptr<AssetBundle>& Bundle() const { return bundle_; }

  Status Receive(std::span<const std::uint8_t> data) override;
  Status Finish(const DownloadContext& context) override;

 private:
  Status FinishThroughCache(const DownloadContext& context);
  Status Keep(Expected<std::shared_ptr<AssetBundle>> bundle);

  std::optional<std::uint32_t> crc_;
  std::string bundleName_;
  std::string hash_;
  bool cached_ = false;
  std::vector<std::uint8_t> bytes_;
  std::shared_ptr<AssetBundle> bundle_;
};

}  // namespace engine
