#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

// Whether `path` lies strictly below `folder`, comparing whole path components. Both should be
// resolved the same way first (canonical or weakly canonical), so links and ".." cannot fool it.
bool IsInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// IsInsideFolder after making both absolute and weakly canonical (links in their existing parts
// resolved, "." and ".." folded); false when either cannot be resolved.
bool ResolvesInsideFolder(const std::filesystem::path& folder, const std::filesystem::path& path);

// A plain name is safe both as one folder or file name and inside an address without escaping:
// one or more ASCII letters, digits, ".", "_" and "-", not beginning with ".".
bool IsPlainName(std::string_view name);
// The plain name nearest to `text`: letters lower-cased, every other character (a multi-byte
// UTF-8 character counts as one) and a leading "." written "_". Empty only for an empty text.
std::string ToPlainName(std::string_view text);

}  // namespace engine
