// Bundles that loads depend on: their download sizes, their downloads into the bundle cache, and
// clearing their cached versions.
#include <algorithm>
#include <set>

#include "engine/content/bundle_cache.h"
#include "engine/content/content_catalog.h"
#include "engine/content/operation_queue.h"
#include "engine/core/world.h"

namespace engine {

// Returns the locations that carry bundle data, each primary key once, in the order first met; the
// given locations count too. For A needing x and y, and B needing x, the result is x, y.
// Dependencies are followed again on each visit, so the graph must have no cycles, which catalog
// parsing ensures by refusing them.
std::vector<LocationPtr> ContentCatalog::BundleDependencies(
    const std::vector<LocationPtr>& locations) const {
  std::vector<LocationPtr> bundles;
  std::set<std::string> seen;
  // Depth first, in dependency order, with a stack of its own.
  std::vector<LocationPtr> pending(locations.rbegin(), locations.rend());
  while (!pending.empty()) {
    // The local pointer keeps the location alive while its dependency list is read below.
    LocationPtr location = std::move(pending.back());
    pending.pop_back();
    if (!location) continue;
    // The data test comes first, so a location without data does not take up a key in the set.
    if (location->Data() && seen.insert(location->PrimaryKey()).second) {
      bundles.push_back(location);
    }
    const auto& dependencies = location->Dependencies();
    // Pushed in reverse, so that the first dependency ends on top of the stack and is visited
    // next.
    pending.insert(pending.end(), dependencies.rbegin(), dependencies.rend());
  }
  return bundles;
}

// The id is transformed before the remote test, because a placeholder may stand for the web
// address. A bundle with a local path needs no download even when it is not in the cache.
bool ContentCatalog::NeedsDownload(const IResourceLocation& bundle) const {
  const auto& options = bundle.Data();
  return options && IsRemote(TransformInternalId(bundle)) &&
         !Bundles().IsCached(options->bundleName, options->hash);
}

// A negative size counts as 0, so it cannot reduce the sum of the other bundles.
std::int64_t ContentCatalog::DownloadSize(const IResourceLocation& bundle) const {
  return NeedsDownload(bundle) ? std::max<std::int64_t>(bundle.Data()->bundleSize, 0) : 0;
}

// The error is logged here and also returned, so a caller can fail its own operation with the same
// message.
Status ContentCatalog::CacheBundle(const AssetBundleRequestOptions& options,
                                   const std::vector<std::uint8_t>& bytes) {
  Status stored = Bundles().Store(options.bundleName, options.hash, bytes);
  if (!stored) world_.GetLog().Error(stored.error().message);
  return stored;
}

AsyncOperationHandle ContentCatalog::GetDownloadSizeAsync(const std::vector<std::string>& keys) {
  return GetDownloadSizeAsync(LocateAll(keys));
}

// The sum is worked out before returning and leaves out what is cached or local: a cached bundle
// of 100 and an uncached remote one of 250 give 250. A bundle shared by several locations counts
// once.
AsyncOperationHandle ContentCatalog::GetDownloadSizeAsync(
    const std::vector<LocationPtr>& locations) {
  std::int64_t size = 0;
  for (const LocationPtr& bundle : BundleDependencies(locations)) {
    size += DownloadSize(*bundle);
  }
  return Done("GetDownloadSizeAsync", size);
}

AsyncOperationHandle ContentCatalog::DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                               bool autoReleaseHandle) {
  return DownloadDependenciesAsync(LocateAll(keys), autoReleaseHandle);
}

AsyncOperationHandle ContentCatalog::DownloadDependenciesAsync(
    const std::vector<LocationPtr>& locations, bool autoReleaseHandle) {
  auto operation = NewOperation("DownloadDependenciesAsync", autoReleaseHandle);
  std::vector<LocationPtr> toFetch;
  for (const LocationPtr& bundle : BundleDependencies(locations)) {
    if (NeedsDownload(*bundle)) toFetch.push_back(bundle);
  }
  // Handled before the transport check, so fully cached content succeeds without any transport. It
  // also keeps the total above 0 for the division in the progress callback.
  if (toFetch.empty()) {
    operation->Succeed(nullptr, true);
    return OperationQueue::HandleOf(std::move(operation));
  }
  if (!fetch_) {
    operation->Fail("No web transport to download " + std::to_string(toFetch.size()) + " bundles");
    return OperationQueue::HandleOf(std::move(operation));
  }
  struct Progress {
    size_t total = 0;
    size_t finished = 0;
    std::string errors;
  };
  auto progress = std::make_shared<Progress>();
  // The total is set before the first fetch, so a transport that calls back at once cannot
  // complete the operation while other bundles are still to be requested.
  progress->total = toFetch.size();
  operation->SetProgress([progress] {
    return static_cast<float>(progress->finished) / static_cast<float>(progress->total);
  });
  for (const LocationPtr& bundle : toFetch) {
    // The options and URL are copied into the callback, which may run after this function and its
    // list are gone.
    const AssetBundleRequestOptions options = *bundle->Data();
    std::string url = TransformInternalId(*bundle);
    fetch_(url,
           [this, operation, progress, options, url](Expected<std::vector<std::uint8_t>> bytes) {
             // A failed transfer and a failed store are treated alike: the error is noted and the
             // remaining bundles carry on.
             Status cached = bytes ? CacheBundle(options, *bytes) : Status(bytes.error());
             if (!cached) {
               progress->errors +=
                   (progress->errors.empty() ? "" : "; ") + url + ": " + cached.error().message;
             }
             // The last callback to arrive settles the operation. With three bundles the first two
             // return here, so the transport must call back exactly once for each request.
             if (++progress->finished < progress->total) return;
             if (progress->errors.empty()) {
               operation->Succeed(nullptr, true);
             } else {
               operation->Fail("Downloading dependencies failed: " + progress->errors);
             }
           });
  }
  return OperationQueue::HandleOf(std::move(operation));
}

AsyncOperationHandle ContentCatalog::ClearDependencyCacheAsync(const std::vector<std::string>& keys,
                                                               bool autoReleaseHandle) {
  return ClearDependencyCacheAsync(LocateAll(keys), autoReleaseHandle);
}

AsyncOperationHandle ContentCatalog::ClearDependencyCacheAsync(
    const std::vector<LocationPtr>& locations, bool autoReleaseHandle) {
  auto operation = NewOperation("ClearDependencyCacheAsync", autoReleaseHandle);
  for (const LocationPtr& bundle : BundleDependencies(locations)) {
    // Clearing goes by name without the hash, so it is not limited to the version this catalog
    // lists. The data is present because BundleDependencies returns no location without it.
    Bundles().ClearByName(bundle->Data()->bundleName);
  }
  operation->Succeed(nullptr, true);
  return OperationQueue::HandleOf(std::move(operation));
}

}  // namespace engine
