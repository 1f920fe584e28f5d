#include "engine/content/asset_bundle_manifest.h"

#include <stdexcept>

#include "engine/content/asset_loaders.h"

namespace engine {

AssetBundleManifest::AssetBundleManifest(std::string name, Dependencies dependencies)
    : Asset(std::move(name)), dependencies_(std::move(dependencies)) {}

Expected<std::shared_ptr<AssetBundleManifest>> AssetBundleManifest::FromJson(std::string name,
                                                                             const Json& json) {
  const auto bundles = json.is_object() ? json.find("bundles") : json.end();
  if (bundles == json.end() || !bundles->is_object()) {
    return Failure("a manifest is {\"bundles\": {\"<bundle>\": [\"<dependency>\", ...]}}");
  }
  Dependencies dependencies;
  for (const auto& [bundle, list] : bundles->items()) {
    if (!list.is_array()) return Failure("the dependencies of '" + bundle + "' are not a list");
    std::vector<std::string>& names = dependencies[bundle];
    for (const Json& dependency : list) {
      if (!dependency.is_string()) {
        return Failure("a dependency of '" + bundle + "' is not a text");
      }
      names.push_back(dependency.get<std::string>());
    }
  }
  return std::make_shared<AssetBundleManifest>(std::move(name), std::move(dependencies));
}

Json AssetBundleManifest::ToJson(const Dependencies& dependencies) {
  Json bundles = Json::object();
  for (const auto& [bundle, names] : dependencies) bundles[bundle] = names;
  return Json{{"bundles", bundles}};
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> names;
  for (const auto& [bundle, list] : dependencies_) names.push_back(bundle);
  return names;
}

std::vector<std::string> AssetBundleManifest::GetAllDependencies(const std::string& bundle) const {
  auto found = dependencies_.find(bundle);
  return found == dependencies_.end() ? std::vector<std::string>{} : found->second;
}

void RegisterManifestLoader(AssetLoaders& loaders) {
  loaders.Register(std::string(AssetBundleManifest::kTypeName),
                   [](const std::string& name, const std::vector<std::uint8_t>& bytes,
                      AssetBundle&) -> std::shared_ptr<Asset> {
                     const Json json = Json::parse(bytes.begin(), bytes.end(), nullptr, false);
                     auto manifest = AssetBundleManifest::FromJson(name, json);
                     if (!manifest) throw std::invalid_argument(manifest.error().message);
                     return *manifest;
                   });
}

}  // namespace engine
