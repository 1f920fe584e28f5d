/*
 * Turns a catalog key into a bundle's plain file name and joins such names to folders.
 */
#include "shell/content/catalog/bundle_name.h"

#include "engine/content/catalog_data.h"
#include "engine/core/path_safety.h"
#include "engine/core/text.h"

namespace Common::Extend {

std::string PlainBundleName(const std::string& primaryKey, const std::string& hash) {
  // An empty hash would make the search text a bare "_" and strip every underscore: "my_ui.bundle"
  // would become "myui.bundle".
  if (hash.empty()) return primaryKey;
  return engine::ReplaceAll(primaryKey, "_" + hash, "");
}

std::optional<std::string> JoinInside(const std::string& folder, const std::string& name) {
  if (!engine::IsSafeRelativeName(name)) return std::nullopt;
  std::string joined = folder + "/" + name;
  if (!engine::ResolvesInsideFolder(folder, joined)) return std::nullopt;
  return joined;
}

}  // namespace Common::Extend
