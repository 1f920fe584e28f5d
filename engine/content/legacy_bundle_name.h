#pragma once

#include <string>
#include <string_view>

namespace engine {

// Asset-bundle names of the older path-based loads, where every folder's assets share one
// bundle named after the folder: the content builder writes these bundles and the shell's
// legacy bundle manager finds them by the same rule.

// The root bundle that holds the manifest of every other bundle's dependencies.
inline constexpr const char* kLegacyRootBundleName = "AssetBundles";
// The root bundle's asset that lists the dependencies.
inline constexpr const char* kLegacyManifestAssetName = "AssetBundleManifest";
inline constexpr std::string_view kSceneFileExtension = ".scene";
// The folder of the packed application that holds the packed bundles and the root bundle.
inline constexpr const char* kLegacyPackedFolder = "!assets";

// The folder of `path` below "Assets/" with "/" written "_", in lower case, + ".pkg" (".u3d"
// for a scene file): "Assets/Res/UI/Login/bg.png" gives "res_ui_login.pkg". Back-slashes count
// as "/"; a path without a folder keeps its file name ("Foo.png" gives "foo.png.pkg"); a name
// beginning with the root bundle's name is returned as it is.
std::string LegacyBundleName(std::string path);

// The asset's name in its bundle: the file name of `path` (back-slashes counting as "/"), or
// the whole path when its only "/" is the first character or it has none.
std::string LegacyAssetName(std::string path);

// Whether a bundle name, which may come from a downloaded manifest, is one file name that stays
// inside the folder it is looked up in.
bool IsUsableBundleFileName(const std::string& name);

}  // namespace engine
