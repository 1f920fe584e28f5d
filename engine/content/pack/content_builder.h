#pragma once

#include <string>
#include <vector>

#include "engine/content/md5.h"
#include "engine/core/expected.h"

namespace tarnwick::pack {

// Builds, from a content source folder, the packed application tree and the content server's
// tree:
//   SRC/Assets/...      assets keyed by their project path ("Assets/Scripts/Main.txt")
//   SRC/pack.json       optional: {"bundles": [{"name": "ui", "include": ["Assets/UI/**"]}]};
//                       assets no rule takes go to one bundle per folder under Assets/, named
//                       by the folder's plain name (see BundleOf)
//                       and optionally {"legacy": {"include": [...], "dependencies": {...}}}:
//                       the assets it includes are also packed into one bundle per folder
//                       (engine::LegacyBundleName) in OUT/app/!assets/, beside the root bundle
//                       "AssetBundles" holding the manifest of their dependencies
//   SRC/Resources/...   built-in resources, copied to OUT/app/Resources/
//   SRC/version.txt     the version text, copied to OUT/app/aa/version.txt
//   SRC/server-version.txt  optional: the content server's version text, OUT/cdn/version.txt
//   SRC/<other files>   copied into OUT/app/
// Writes OUT/app/aa/{catalog.json, catalog.hash, settings.json, <name>.bundle} and
// OUT/cdn/{catalog_1000.json, catalog_1000.hash, <name>.bundle}. The same source always gives
// byte-identical output; OUT/app and OUT/cdn are emptied first, once the whole source has been
// read. Without SRC/Assets/Configs/LuaMapFile.txt, one is generated listing every ".txt" below
// Assets/Scripts/, sorted.
// Refused before anything is written: an OUT that is, holds or lies inside SRC; a link leading
// out of SRC; a file name that is not UTF-8; a pack.json of the wrong shape or with a bundle
// name that is not plain; two bundle names that differ only in letter case.
struct BuiltContent {
  std::vector<std::string> bundles;        // plain bundle names, sorted
  std::vector<std::string> legacyBundles;  // sorted, without the root bundle
  size_t assetCount = 0;
  std::vector<std::string> warnings;  // what was skipped, such as dangling links
};

engine::Expected<BuiltContent> BuildContent(const std::string& sourceFolder,
                                            const std::string& outputFolder);

using engine::Md5Hex;

}  // namespace tarnwick::pack
