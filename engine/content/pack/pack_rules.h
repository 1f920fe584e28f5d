#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace tarnwick::pack {

// One bundle of SRC/pack.json: the assets whose keys match one of its patterns.
struct BundleRule {
  std::string name;
  std::vector<std::string> include;
};

// The assets also packed into the bundles of the older path-based loads (one bundle per folder,
// named by engine::LegacyBundleName), and the bundles each of those depends on directly.
struct LegacyRules {
  std::vector<std::string> include;
  std::map<std::string, std::vector<std::string>> dependencies;
};

struct PackRules {
  std::vector<BundleRule> bundles;
  std::optional<LegacyRules> legacy;  // none: no legacy bundles are written
};

// The shapes pack.json must have; errors quote them.
inline constexpr const char* kPackRulesShape =
    R"({"bundles": [{"name": "ui", "include": ["Assets/UI/**"]}]})";
inline constexpr const char* kLegacyRulesShape =
    R"({"legacy": {"include": ["Assets/Res/**"], "dependencies": {"res_ui.pkg": ["res.pkg"]}}})";

// The rules of a pack.json file, bundles in its order; none when there is no file. A file that
// is not JSON, not of the shapes above, or names a bundle that is not a plain name
// (engine::IsPlainName) is an Error saying what is wrong where.
engine::Expected<PackRules> ReadPackRules(const std::filesystem::path& file);

// Whether a project path matches a pattern: "**" spans folders, "*" stays in one, "?" is one
// character.
bool MatchesGlob(const std::string& pattern, const std::string& path);

// The bundle of an asset key: the first rule with a matching pattern, else the plain name
// (engine::ToPlainName) of its folder under Assets/, "assets" for a file directly in Assets/.
std::string BundleOf(const std::string& key, const std::vector<BundleRule>& rules);

}  // namespace tarnwick::pack
