#include "engine/core/path_safety.h"

#include <algorithm>

namespace engine {

bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto [folderAt, pathAt] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return folderAt == folder.end() && pathAt != path.end();
}

bool ResolvesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path) {
  auto resolve = [](const std::filesystem::path& given, std::error_code& failed) {
    const std::filesystem::path absolute = std::filesystem::absolute(given, failed);
    return failed ? absolute : std::filesystem::weakly_canonical(absolute, failed);
  };
  std::error_code failed;
  const std::filesystem::path base = resolve(folder, failed);
  if (failed) return false;
  const std::filesystem::path target = resolve(path, failed);
  return !failed && IsInsideFolder(base, target);
}

}  // namespace engine
