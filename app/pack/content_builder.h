#pragma once

#include <string>
#include <vector>

namespace tarnwick::pack {

// Builds, from a content source folder, the packed application tree and the content server's
// tree:
//   SRC/Assets/...      assets keyed by their project path ("Assets/Scripts/Main.txt")
//   SRC/pack.json       optional: {"bundles": [{"name": "ui", "include": ["Assets/UI/**"]}]};
//                       assets no rule takes go to one bundle per folder under Assets/
//   SRC/Resources/...   built-in resources, copied to OUT/app/Resources/
//   SRC/<other files>   copied into OUT/app/
// Writes OUT/app/aa/{catalog.json, catalog.hash, settings.json, <name>.bundle} and
// OUT/cdn/{catalog_1000.json, catalog_1000.hash, <name>.bundle}. The same source always gives
// byte-identical output; OUT/app and OUT/cdn are emptied first. Without
// SRC/Assets/Configs/LuaMapFile.txt, one is generated listing every ".txt" below Assets/Scripts/,
// sorted.
struct BuildResult {
  bool ok = false;
  std::string error;
  std::vector<std::string> bundles;  // plain bundle names, sorted
  size_t assetCount = 0;
};

BuildResult BuildContent(const std::string& sourceFolder, const std::string& outputFolder);

// Lower-case hexadecimal MD5 of the bytes.
std::string Md5Hex(const std::string& bytes);

// Whether a project path matches a pattern: "**" spans folders, "*" stays in one, "?" is one
// character.
bool MatchesGlob(const std::string& pattern, const std::string& path);

}  // namespace tarnwick::pack
