#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/expected.h"
#include "engine/core/json.h"

namespace engine {

class AssetLoaders;

// Every bundle's dependencies, direct and indirect, in the order they load: a dependency's own
// dependencies come before it. Stored as {"bundles": {"<bundle>": ["<dependency>", ...], ...}}.
class AssetBundleManifest : public Asset {
  ENGINE_ASSET(AssetBundleManifest)

  using Dependencies = std::map<std::string, std::vector<std::string>>;

  AssetBundleManifest(std::string name, Dependencies dependencies);

  // Refuses JSON of another shape.
  static Expected<std::shared_ptr<AssetBundleManifest>> FromJson(std::string name,
                                                                 const Json& json);
  static Json ToJson(const Dependencies& dependencies);

  // Sorted.
  std::vector<std::string> GetAllAssetBundles() const;
  // Empty for a bundle the manifest does not list.
  std::vector<std::string> GetAllDependencies(const std::string& bundle) const;

 private:
  Dependencies dependencies_;
};

// Bundle entries of type "AssetBundleManifest" hold the JSON above.
void RegisterManifestLoader(AssetLoaders& loaders);

}  // namespace engine
