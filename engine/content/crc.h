#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// The zlib CRC-32 a bundle's catalog entry records for the whole bundle file.
std::uint32_t Crc32(const std::vector<std::uint8_t>& bytes);
// The CRC-32 of what `running` covered followed by `bytes`; 0 is the CRC of nothing, so a file
// checked piece by piece as it arrives starts there.
std::uint32_t Crc32(std::uint32_t running, std::span<const std::uint8_t> bytes);
// Of the file's contents, read in chunks; nullopt when the file cannot be read.
std::optional<std::uint32_t> FileCrc32(const std::string& path);

}  // namespace engine
