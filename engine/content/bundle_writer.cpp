/*
 * Collects assets in a map sorted by name and writes them as a zip archive with a JSON index in
 * front. Add checks each asset as it comes in, and Write checks the bundle name, builds the index
 * and hands all the bytes to libzip, which reads them when the archive is closed. IndexText and
 * Write number the assets by walking the same map in the same order, so the two loops must stay in
 * step.
 */
#include "engine/content/bundle_writer.h"

#include <fmt/format.h>
#include <zip.h>

#include <utility>

#include "engine/content/asset_bundle.h"
#include "engine/content/catalog_data.h"
#include "engine/core/json.h"

namespace engine {

namespace {

// DOS dates pack (year - 1980) << 9 | month << 5 | day; this is 1980-01-01 at 00:00:00.
constexpr zip_uint16_t kDosTime = 0;
// Works out as 0 | 32 | 1 = 33.
constexpr zip_uint16_t kDosDate = (0 << 9) | (1 << 5) | 1;
constexpr zip_uint32_t kCompressionLevel = 9;

// Numbers the entries instead of using asset names, so position 0 gives "assets/0"; the real name
// is found in the index.
std::string EntryName(std::size_t position) { return "assets/" + std::to_string(position); }

// Adds one entry from memory that must stay valid until the archive is closed.
bool AddEntry(zip_t* archive, const std::string& name, const void* data, std::size_t size) {
  // The final 0 tells libzip not to free the data, which stays owned by the caller.
  zip_source_t* source = zip_source_buffer(archive, data, size, 0);
  if (!source) return false;
  const zip_int64_t added = zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_UTF_8);
  // The archive takes over the source only when the add succeeds, so it must be freed here after a
  // failure and not otherwise.
  if (added < 0) {
    zip_source_free(source);
    return false;
  }
  const auto index = static_cast<zip_uint64_t>(added);
  return zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, kCompressionLevel) == 0 &&
         zip_file_set_dostime(archive, index, kDosTime, kDosDate, 0) == 0;
}

}  // namespace

BundleWriter::BundleWriter(std::string bundleName) : bundleName_(std::move(bundleName)) {}

Status BundleWriter::Add(const std::string& name, const std::string& typeName,
                         std::vector<std::uint8_t> bytes) {
  if (!IsSafeRelativeName(name))
    return Failure(fmt::format("'{0}' is not a safe asset name", name));
  // The index is JSON, which holds UTF-8 only.
  if (!IsUtf8(name)) return Failure("an asset name is not UTF-8");
  if (typeName.empty()) return Failure(fmt::format("asset '{0}' has no type", name));
  if (!IsUtf8(typeName)) return Failure(fmt::format("the type of asset '{0}' is not UTF-8", name));
  // Checked explicitly because emplace would keep the first entry and drop the new one without an
  // error.
  if (assets_.contains(name)) return Failure(fmt::format("asset '{0}' was added already", name));
  assets_.emplace(name, Entry{typeName, std::move(bytes)});
  return {};
}

std::string BundleWriter::IndexText() const {
  Json assets = Json::array();
  std::size_t position = 0;
  for (const auto& [name, entry] : assets_) {
    assets.push_back({{"name", name}, {"type", entry.typeName}, {"entry", EntryName(position++)}});
  }
  return Json{{"name", bundleName_}, {"assets", std::move(assets)}}.dump();
}

Status BundleWriter::Write(const std::string& path) const {
  auto fail = [&](std::string reason) {
    return Failure(
        fmt::format("Could not write bundle '{0}' to '{1}': {2}", bundleName_, path, reason));
  };
  if (bundleName_.empty()) return fail("the bundle has no name");
  if (!IsUtf8(bundleName_)) return fail("its name is not UTF-8");
  int openError = 0;
  // ZIP_TRUNCATE ignores what an existing file holds, so old entries do not carry over into the
  // new bundle.
  zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &openError);
  if (!archive) {
    // There is no archive to ask for the error when opening fails, so the text is made from the
    // code. It is copied into a string before zip_error_fini releases it.
    zip_error_t failure;
    zip_error_init_with_code(&failure, openError);
    std::string reason = zip_error_strerror(&failure);
    zip_error_fini(&failure);
    return fail(std::move(reason));
  }
  // Must live until zip_close, since libzip keeps a pointer to this text rather than a copy.
  const std::string index = IndexText();
  bool added = AddEntry(archive, AssetBundle::kIndexEntry, index.data(), index.size());
  std::size_t position = 0;
  for (const auto& [name, entry] : assets_) {
    // After one failure the rest are skipped, so the archive still reports the error that stopped
    // it.
    added =
        added && AddEntry(archive, EntryName(position++), entry.bytes.data(), entry.bytes.size());
  }
  if (!added) {
    // Copied before the discard, which frees the archive along with its error text.
    std::string reason = zip_strerror(archive);
    zip_discard(archive);
    return fail(std::move(reason));
  }
  // libzip writes a temporary file beside the target and renames it over the target.
  if (zip_close(archive) != 0) {
    // A failed close leaves the archive open, so it still has to be discarded.
    std::string reason = zip_strerror(archive);
    zip_discard(archive);
    return fail(std::move(reason));
  }
  return {};
}

}  // namespace engine
