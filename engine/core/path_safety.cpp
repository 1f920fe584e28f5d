#include "engine/core/path_safety.h"

#include <algorithm>
#include <cctype>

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

namespace {

bool IsPlainCharacter(unsigned char c) {
  return (c < 0x80 && std::isalnum(c)) || c == '.' || c == '_' || c == '-';
}

}  // namespace

bool IsPlainName(std::string_view name) {
  return !name.empty() && name.front() != '.' && std::all_of(name.begin(), name.end(), [](char c) {
    return IsPlainCharacter(static_cast<unsigned char>(c));
  });
}

std::string ToPlainName(std::string_view text) {
  std::string name;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) == 0x80) continue;  // a UTF-8 continuation byte: its character is written
    if (!IsPlainCharacter(byte) || (name.empty() && c == '.')) {
      name += '_';
    } else {
      name += static_cast<char>(std::tolower(byte));
    }
  }
  return name;
}

}  // namespace engine
