#include "engine/content/plain_zip_check.h"

#include <fmt/format.h>
#include <zip.h>

#include <memory>
#include <optional>
#include <vector>

#include "engine/content/plain_zip.h"

namespace engine {

namespace {

struct Discard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};
using Archive = std::unique_ptr<zip_t, Discard>;

Expected<Archive> OpenWithLibzip(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive =
      source ? zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error) : nullptr;
  const std::string reason = zip_error_strerror(&error);
  zip_error_fini(&error);
  if (!archive) {
    if (source) zip_source_free(source);
    return Failure("libzip refuses a plain archive: " + reason);
  }
  return Archive(archive);
}

std::optional<std::vector<std::uint8_t>> ReadWithLibzip(zip_t* archive, std::uint64_t index) {
  zip_file_t* file = zip_fopen_index(archive, index, 0);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[4096];
  zip_int64_t read;
  while ((read = zip_fread(file, chunk, sizeof chunk)) > 0)
    bytes.insert(bytes.end(), chunk, chunk + read);
  const bool closed = zip_fclose(file) == 0;
  if (read < 0 || !closed) return std::nullopt;
  return bytes;
}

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
  if (!plain) return {};
  if (ReadWithLibzip(archive, index) != plain) {
    return Failure(fmt::format("entry {0} '{1}' reads otherwise with libzip", index, entry.name));
  }
  return {};
}

}  // namespace

Status CheckPlainZipAgainstLibzip(std::span<const std::uint8_t> bytes) {
  const auto entries = ReadPlainZipDirectory(bytes);
  if (!entries) return {};
  Expected<Archive> archive = OpenWithLibzip(bytes);
  if (!archive) return archive.error();
  const zip_int64_t count = zip_get_num_entries(archive->get(), 0);
  if (count < 0 || static_cast<std::size_t>(count) != entries->size()) {
    return Failure(
        fmt::format("libzip lists {0} entries, the plain reader {1}", count, entries->size()));
  }
  for (std::size_t i = 0; i < entries->size(); ++i) {
    if (Status same = CompareEntry(archive->get(), bytes, i, (*entries)[i]); !same) return same;
  }
  return {};
}

}  // namespace engine
