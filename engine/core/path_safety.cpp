#include "engine/core/path_safety.h"

#include <algorithm>

namespace engine {

bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto [folderAt, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderAt == folder.end() && pathAt != path.end();
}

}  // namespace engine
