#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing {

// Small file helpers for fixtures; they create missing folders and fail the test loudly.
void WriteText(const std::filesystem::path& path, std::string_view text);
std::string ReadText(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);
// The names of the regular files directly in a folder, sorted: what a test sees left beside a
// file it wrote.
std::vector<std::string> FileNames(const std::filesystem::path& folder);
inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace testing
