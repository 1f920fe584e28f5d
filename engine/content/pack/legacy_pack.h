#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine/content/asset_bundle_manifest.h"
#include "engine/content/pack/pack_rules.h"
#include "engine/core/expected.h"

namespace tarnwick::pack {

// One asset of the source, as the legacy bundles take it.
struct LegacyAsset {
  std::string key;
  std::string bundleType;
  const std::string* bytes;
};

// The legacy bundles to write: each bundle's assets (under their full keys, which the bundle
// also finds by file name) and every bundle's dependencies, direct and indirect, in load order.
struct LegacyPlan {
  std::map<std::string, std::vector<LegacyAsset>> bundles;
  engine::AssetBundleManifest::Dependencies dependencies;
};

// The assets the rules include, grouped by engine::LegacyBundleName. Refused: an asset whose
// bundle would take the root bundle's name, a dependency on or of a bundle that is not built,
// and dependencies that lead back to their bundle.
engine::Expected<LegacyPlan> PlanLegacyBundles(const std::vector<LegacyAsset>& assets,
                                               const LegacyRules& rules);

// Writes every bundle of the plan into `folder` under its name, and the root bundle
// "AssetBundles" holding the manifest.
engine::Status WriteLegacyBundles(const LegacyPlan& plan, const std::filesystem::path& folder);

}  // namespace tarnwick::pack
