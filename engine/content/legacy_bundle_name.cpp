#include "engine/content/legacy_bundle_name.h"

#include <algorithm>

#include "engine/content/catalog_data.h"
#include "engine/core/text.h"

namespace engine {

namespace {

std::string ForwardSlashes(std::string path) {
  return ReplaceAll(ReplaceAll(std::move(path), "\\\\", "/"), "\\", "/");
}

}  // namespace

std::string LegacyBundleName(std::string path) {
  const bool scene = path.ends_with(kSceneFileExtension);
  std::string name = ForwardSlashes(std::move(path));
  if (const size_t assets = name.find("Assets/"); assets != std::string::npos) {
    name.erase(0, assets + std::string_view("Assets/").size());
  }
  if (const size_t folder = name.rfind('/'); folder != std::string::npos) name.resize(folder);
  std::replace(name.begin(), name.end(), '/', '_');
  if (name.starts_with(kLegacyRootBundleName)) return name;
  return ToLowerAscii(name + (scene ? ".u3d" : ".pkg"));
}

std::string LegacyAssetName(std::string path) {
  std::string name = ForwardSlashes(std::move(path));
  const size_t slash = name.rfind('/');
  if (slash == std::string::npos || slash == 0) return name;
  return name.substr(slash + 1);
}

bool IsUsableBundleFileName(const std::string& name) {
  return IsSafeRelativeName(name) && name.find('/') == std::string::npos && name != ".";
}

}  // namespace engine
