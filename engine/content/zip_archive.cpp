/*
 * Opens zip archives held in memory and reads single entries out of them through libzip, turning
 * its error codes into Expected failures with text. The archive reads from the caller's bytes
 * without copying them, so they must outlive it. Entries are read through the handle that opening
 * returns.
 */
#include "engine/content/zip_archive.h"

#include <zip.h>

#include <array>

namespace engine {

namespace {

std::string TakeZipErrorText(zip_error_t& error) {
  // The text belongs to the error object, so it is copied before zip_error_fini releases it.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace

void ZipDiscard::operator()(zip* archive) const { zip_discard(archive); }

Expected<ZipArchive> OpenZipArchive(std::span<const std::uint8_t> bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  if (!source) return Failure(TakeZipErrorText(error));
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive) {
    // A successful open takes over the source; after a failed one it is still ours to free.
    zip_source_free(source);
    return Failure("not a readable zip archive (" + TakeZipErrorText(error) + ")");
  }
  zip_error_fini(&error);
  return ZipArchive(archive);
}

Expected<std::vector<std::uint8_t>> ReadZipEntry(zip* archive, std::uint64_t entry) {
  zip_file_t* file = zip_fopen_index(archive, entry, 0);
  if (!file) return Failure(zip_strerror(archive));
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 64 * 1024> chunk;
  zip_int64_t read;
  while ((read = zip_fread(file, chunk.data(), chunk.size())) > 0) {
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + read);
  }
  // Copied before zip_fclose frees the file that owns the text. A read failure takes precedence
  // over one from closing.
  std::string failure = read < 0 ? zip_file_strerror(file) : "";
  if (zip_fclose(file) != 0 && failure.empty()) failure = zip_strerror(archive);
  if (!failure.empty()) return Failure("cannot read entry: " + failure);
  return bytes;
}

}  // namespace engine
