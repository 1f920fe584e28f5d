#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace engine {

// A zip archive's directory read without libzip, for archives of the plain shape bundle writers
// produce. libzip converts every entry's date to local time twice while it opens an archive with
// consistency checks, and the C library looks at the zone file on every conversion; for a bundle
// of thousands of entries that was most of its opening.
//
// The plain shape is narrow on purpose: one end record at the very end and no other in the part
// libzip searches, no comment, no zip64, one disk; central entries that exactly fill the
// directory, stored or deflated, unencrypted, without data descriptors, extra fields or comments,
// with distinct printable ASCII names; local headers that repeat their central entry and data
// that ends before the directory. libzip with its consistency checks accepts every such archive
// and sees the same entries (plain_zip_fuzz checks that). Any other archive gives no directory,
// and libzip judges it and words its refusal.
struct PlainZipEntry {
  std::string_view name;  // into the archive's bytes
  std::uint16_t method = 0;
  std::uint32_t crc = 0;
  std::uint32_t compressedSize = 0;
  std::uint32_t size = 0;
  std::size_t dataOffset = 0;
};

// The entries in directory order (libzip's indices), or nullopt for an archive of another shape.
std::optional<std::vector<PlainZipEntry>> ReadPlainZipDirectory(
    std::span<const std::uint8_t> archive);

// Whether an entry's bytes are checked against its recorded CRC-32. An archive whose own CRC-32
// was checked as a whole holds every entry exactly as it was written, and need not be.
enum class EntryCrc { Check, Skip };

// The entry's bytes, or nullopt when its data does not inflate exactly to its recorded size and
// (when checked) CRC-32; libzip then reads it and says what is wrong.
std::optional<std::vector<std::uint8_t>> ReadPlainZipEntry(std::span<const std::uint8_t> archive,
                                                           const PlainZipEntry& entry,
                                                           EntryCrc crc = EntryCrc::Check);

}  // namespace engine
