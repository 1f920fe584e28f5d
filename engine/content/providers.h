#pragma once

#include <memory>

#include "engine/content/content_catalog.h"
#include "engine/content/resource_provider.h"

namespace engine {

class AssetBundle;

// A loaded bundle as the bundle provider hands it to the providers of its assets.
class AssetBundleResource : public IAssetBundleResource {
 public:
  explicit AssetBundleResource(std::shared_ptr<AssetBundle> bundle) : bundle_(std::move(bundle)) {}
  std::shared_ptr<AssetBundle> GetAssetBundle() override { return bundle_; }
  // Unloads the bundle and every object loaded from it.
  void Unload();

 private:
  std::shared_ptr<AssetBundle> bundle_;
};

// Registers the catalog's own providers: bundles (local files, the bundle cache, or fetched
// through the web transport into the cache), assets inside bundles, JSON assets, texts and
// catalog files.
void AddBuiltInProviders(ContentCatalog& catalog);

// The first bundle among a provide request's dependency results, or null.
std::shared_ptr<AssetBundle> BundleFromDependencies(const ProvideHandle& handle);

// Reads a local file or fetches a URL through the catalog's web transport, then calls `done`.
void ReadLocalOrRemote(ContentCatalog& catalog, const std::string& path,
                       ContentCatalog::Fetched done);

}  // namespace engine
