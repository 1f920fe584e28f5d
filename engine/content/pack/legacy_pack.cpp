/*
 * Turns the included assets into bundles with a load order, then writes them to disk.
 * PlanLegacyBundles groups the assets first, because the dependency names can only be checked once
 * every bundle name is known, and then has AddDependencies flatten the rules for each bundle.
 * WriteLegacyBundles takes the finished plan, and the plan's dependencies become the manifest in
 * the root bundle.
 */
#include "engine/content/pack/legacy_pack.h"

#include <algorithm>
#include <set>

#include "engine/content/bundle_writer.h"
#include "engine/content/legacy_bundle_name.h"

namespace tarnwick::pack {

namespace {

using engine::Expected;
using engine::Failure;
using engine::Status;

// Depth first, so that a dependency's own dependencies come before it.
Status AddDependencies(const std::string& bundle, const LegacyRules& rules,
                       std::set<std::string>& visiting, std::vector<std::string>& order) {
  auto direct = rules.dependencies.find(bundle);
  if (direct == rules.dependencies.end()) return {};
  visiting.insert(bundle);
  for (const std::string& dependency : direct->second) {
    // `visiting` holds the chain from the starting bundle down to this one, so a dependency found
    // in it closes a cycle. With a -> b -> a, the call for b finds a here; a bundle that names
    // itself is caught the same way.
    if (visiting.contains(dependency)) {
      return Failure("pack.json: the legacy bundle dependencies of '" + dependency +
                     "' lead back to it");
    }
    // A bundle reached by two paths is listed once, at its first place, and its own dependencies
    // already stand before it.
    if (std::find(order.begin(), order.end(), dependency) != order.end()) continue;
    if (Status added = AddDependencies(dependency, rules, visiting, order); !added) return added;
    order.push_back(dependency);
  }
  // A finished bundle must leave the chain. Otherwise, with a -> b, a -> c and both on d, a d with
  // dependencies of its own would look like a cycle when reached through c.
  visiting.erase(bundle);
  return {};
}

Status CheckDependencyNames(const LegacyPlan& plan, const LegacyRules& rules) {
  for (const auto& [bundle, dependencies] : rules.dependencies) {
    for (const std::string& name : dependencies) {
      if (!plan.bundles.contains(name) || !plan.bundles.contains(bundle)) {
        return Failure("pack.json: the legacy dependency '" + bundle + "' -> '" + name +
                       "' names a bundle that no included asset goes into");
      }
    }
  }
  return {};
}

}  // namespace

Expected<LegacyPlan> PlanLegacyBundles(const std::vector<LegacyAsset>& assets,
                                       const LegacyRules& rules) {
  LegacyPlan plan;
  for (const LegacyAsset& asset : assets) {
    const bool included =
        std::any_of(rules.include.begin(), rules.include.end(),
                    [&](const std::string& p) { return MatchesGlob(p, asset.key); });
    if (!included) continue;
    const std::string name = engine::LegacyBundleName(asset.key);
    // The root bundle is written to the same folder under this name, so the two would share one
    // file.
    if (name == engine::kLegacyRootBundleName) {
      return Failure("the legacy bundle of " + asset.key + " would be the root bundle '" + name +
                     "'");
    }
    plan.bundles[name].push_back(asset);
  }
  if (Status named = CheckDependencyNames(plan, rules); !named) return named.error();
  for (const auto& [name, bundleAssets] : plan.bundles) {
    std::set<std::string> visiting;
    // The lookup creates an entry even for a bundle without dependencies, so the manifest still
    // lists it.
    std::vector<std::string>& order = plan.dependencies[name];
    if (Status added = AddDependencies(name, rules, visiting, order); !added) return added.error();
  }
  return plan;
}

Status WriteLegacyBundles(const LegacyPlan& plan, const std::filesystem::path& folder) {
  std::error_code failed;
  std::filesystem::create_directories(folder, failed);
  if (failed) return Failure("cannot make " + folder.string() + ": " + failed.message(), failed);
  for (const auto& [name, assets] : plan.bundles) {
    engine::BundleWriter writer(name);
    for (const LegacyAsset& asset : assets) {
      // The asset only points at its bytes, so the strings behind the plan must stay alive until
      // this copy is made.
      Status added =
          writer.Add(asset.key, asset.bundleType,
                     std::vector<std::uint8_t>(asset.bytes->begin(), asset.bytes->end()));
      if (!added) return added.error();
    }
    if (Status written = writer.Write((folder / name).string()); !written) return written.error();
  }
  // The root comes last: when an earlier bundle fails, no new manifest is written, though the
  // bundles already written stay in the folder.
  engine::BundleWriter root(engine::kLegacyRootBundleName);
  const std::string manifest = engine::AssetBundleManifest::ToJson(plan.dependencies).dump();
  if (Status added = root.Add(engine::kLegacyManifestAssetName,
                              std::string(engine::AssetBundleManifest::kTypeName),
                              std::vector<std::uint8_t>(manifest.begin(), manifest.end()));
      !added) {
    return added.error();
  }
  return root.Write((folder / engine::kLegacyRootBundleName).string());
}

}  // namespace tarnwick::pack
