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

// Assets inside the bundle that the location depends on, loaded from it at once; prefabs are
// handed over as their template scene object. A collection type ("Sprite[]" or "List<Sprite>")
// gives the asset's sub-assets of the element type as std::vector<std::shared_ptr<Asset>>.
class BundledAssetProvider : public IResourceProvider {
 public:
  explicit BundledAssetProvider(std::string id = ContentCatalog::kBundledAssetProvider)
      : id_(std::move(id)) {}
  const std::string& ProviderId() const override { return id_; }
  void Provide(ProvideHandle handle) override;
  void Release(const IResourceLocation&, const std::any&) override {}

 private:
  std::string id_;
};

// The element type of a collection type name ("Sprite[]", "List<Sprite>"), empty for others.
std::string CollectionElementType(const std::string& type);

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
