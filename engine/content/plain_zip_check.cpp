/*
 * Holds the plain zip reader to libzip's reading of the same bytes. An archive without a plain
 * directory succeeds at once; otherwise libzip must open it and list as many entries, and
 * CompareEntry then takes them one by one, up to the first difference.
 */
#include "engine/content/plain_zip_check.h"

#include <fmt/format.h>
#include <zip.h>

#include <optional>
#include <vector>

#include "engine/content/plain_zip.h"
#include "engine/content/zip_archive.h"

namespace engine {

namespace {

Status CompareEntry(zip_t* archive, std::span<const std::uint8_t> bytes, std::uint64_t index,
                    const PlainZipEntry& entry) {
  const char* name = zip_get_name(archive, index, ZIP_FL_ENC_RAW);
  zip_stat_t stat;
  if (!name || name != entry.name || zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0) {
    return Failure(fmt::format("entry {0} '{1}' is named otherwise by libzip", index, entry.name));
  }
  if (stat.comp_method != entry.method || stat.crc != entry.crc || stat.size != entry.size ||
      stat.comp_size != entry.compressedSize) {
    return Failure(fmt::format("entry {0} '{1}' has other fields in libzip", index, entry.name));
  }
  const auto plain = ReadPlainZipEntry(bytes, entry);
  // Giving no bytes is allowed, since libzip then reads the entry; only bytes that were given must
  // match.
  if (!plain) return {};
  Expected<std::vector<std::uint8_t>> libzips = ReadZipEntry(archive, index);
  if (!libzips || *libzips != *plain) {
    return Failure(fmt::format("entry {0} '{1}' reads otherwise with libzip", index, entry.name));
  }
  return {};
}

}  // namespace

Status CheckPlainZipAgainstLibzip(std::span<const std::uint8_t> bytes) {
  const auto entries = ReadPlainZipDirectory(bytes);
  if (!entries) return {};
  Expected<ZipArchive> archive = OpenZipArchive(bytes);
  if (!archive) return Failure("libzip refuses a plain archive: " + archive.error().message);
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  // The sign is tested first, because the cast would turn a negative count into a huge size.
  if (count < 0 || static_cast<std::size_t>(count) != entries->size()) {
    return Failure(
        fmt::format("libzip lists {0} entries, the plain reader {1}", count, entries->size()));
  }
  // One index serves both readers because the plain directory keeps libzip's order.
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if (Status same = CompareEntry(archive->get(), bytes, i, (*entries)[i]); !same) return same;
  }
  return {};
}

}  // namespace engine
