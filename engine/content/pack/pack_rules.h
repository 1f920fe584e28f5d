#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace tarnwick::pack {

// One bundle of SRC/pack.json: the assets whose keys match one of its patterns.
struct BundleRule {
  std::string name;
  std::vector<std::string> include;
};

// The shape pack.json must have; errors quote it.
inline constexpr const char* kPackRulesShape =
    R"({"bundles": [{"name": "ui", "include": ["Assets/UI/**"]}]})";

// The rules of a pack.json file, in its order; none when there is no file. A file that is not
// JSON, not of the shape above, or names a bundle that is not a plain name (engine::IsPlainName)
// is an Error saying what is wrong where.
engine::Expected<std::vector<BundleRule>> ReadPackRules(const std::filesystem::path& file);

// Whether a project path matches a pattern: "**" spans folders, "*" stays in one, "?" is one
// character.
bool MatchesGlob(const std::string& pattern, const std::string& path);

// The bundle of an asset key: the first rule with a matching pattern, else the plain name
// (engine::ToPlainName) of its folder under Assets/, "assets" for a file directly in Assets/.
std::string BundleOf(const std::string& key, const std::vector<BundleRule>& rules);

}  // namespace tarnwick::pack
