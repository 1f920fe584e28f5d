#pragma once

#include <filesystem>

namespace engine {

// Whether `path` lies strictly below `folder`, comparing whole path components. Both should be
// resolved the same way first (canonical or weakly canonical), so links and ".." cannot fool it.
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// IsInsideFolder after making both absolute and weakly canonical (links in their existing parts
// resolved, "." and ".." folded); false when either cannot be resolved.
bool ResolvesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

}  // namespace engine
