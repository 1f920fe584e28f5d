#include "engine/content/crc.h"

#include <zlib.h>

#include <array>
#include <filesystem>
#include <fstream>

namespace engine {

std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes) { return Crc32(0, bytes); }

std::uint32_t Crc32(std::uint32_t running, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(crc32_z(running, bytes.data(), bytes.size()));
}

std::optional<std::uint32_t> FileCrc32(const std::string& path) {
  std::error_code ignored;
  if (!std::filesystem::is_regular_file(path, ignored)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  uLong crc = crc32_z(0, nullptr, 0);
  std::array<char, 64 * 1024> chunk;
  while (in.read(chunk.data(), chunk.size()) || in.gcount() > 0) {
    crc = crc32_z(crc, reinterpret_cast<const Bytef*>(chunk.data()),
                  static_cast<z_size_t>(in.gcount()));
  }
  if (in.bad()) return std::nullopt;
  return static_cast<std::uint32_t>(crc);
}

}  // namespace engine
