/*
 * Keeps bundle versions as folders under one root. Lookups and Store turn a name and hash into a
 * folder through VersionFolder, which answers with an empty path when either is refused, and the
 * callers test for that before touching the disk. ClearByName takes the same route with the name
 * alone, while ClearAll works from what it finds on disk and applies the same name and hash checks
 * to it.
 */
#include "engine/content/bundle_cache.h"

#include <string_view>
#include <system_error>
#include <utility>

#include "engine/content/catalog_data.h"
#include "engine/core/file_io.h"
#include "engine/core/path_safety.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

// Uses symlink_status, which does not follow links, so a link to a folder is not taken for a
// folder. A path that cannot be examined also counts as false.
bool IsRealFolder(const fs::path& path) {
  std::error_code ignored;
  return fs::symlink_status(path, ignored).type() == fs::file_type::directory;
}

}  // namespace

BundleCache::BundleCache(fs::path root) : root_(std::move(root)) {}

bool BundleCache::IsValidName(const std::string& name) {
  // IsSafeRelativeName accepts "." and "a/b", so both are excluded here: "." would name the root
  // itself, and a slash would add a folder level.
  return IsSafeRelativeName(name) && name != "." && name.find('/') == std::string::npos;
}

bool BundleCache::IsValidHash(const std::string& hash) { return IsBundleHash(hash); }

fs::path BundleCache::Inside(const fs::path& relative) const {
  if (!ResolvesInsideFolder(root_, root_ / relative)) return {};
  return root_ / relative;
}

fs::path BundleCache::VersionFolder(const std::string& name, const std::string& hash) const {
  if (!IsValidName(name) || !IsValidHash(hash)) return {};
  return Inside(fs::path(name) / hash);
}

bool BundleCache::IsCached(const std::string& name, const std::string& hash) const {
  const fs::path folder = VersionFolder(name, hash);
  std::error_code ignored;
  // The empty check must come first: an empty folder joined with the file name would be a path
  // relative to the working directory.
  return !folder.empty() && fs::is_regular_file(folder / kDataFile, ignored);
}

std::string BundleCache::PathFor(const std::string& name, const std::string& hash) const {
  const fs::path folder = VersionFolder(name, hash);
  return folder.empty() ? std::string() : (folder / kDataFile).string();
}

Status BundleCache::Store(const std::string& name, const std::string& hash,
                          const std::vector<std::uint8_t>& bytes) {
  auto fail = [&](const std::string& reason) {
    return Failure("Could not cache bundle '" + name + "' version '" + hash + "': " + reason);
  };
  const fs::path folder = VersionFolder(name, hash);
  if (folder.empty()) return fail("invalid bundle name or hash");
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) return fail(failed.message());
  Status written = WriteFileReplacing(
      folder / kDataFile,
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  if (!written) return fail(written.error().message);
  return {};
}

bool BundleCache::ClearByName(const std::string& name) {
  if (!IsValidName(name)) return false;
  const fs::path folder = Inside(name);
  if (folder.empty()) return false;
  std::error_code failed;
  // Removing a folder that does not exist is no error, so clearing a bundle that was never cached
  // returns true.
  fs::remove_all(folder, failed);
  return !failed;
}

bool BundleCache::ClearAll() {
  // Collected first, so no folder changes while it is being listed.
  std::vector<fs::path> versions;
  std::error_code rootFailure;
  bool listed = true;
  // If the root cannot be opened, the iterator starts at its end and the loop body does not run;
  // rootFailure is judged after the loop.
  for (const auto& name : fs::directory_iterator(root_, rootFailure)) {
    if (!IsValidName(name.path().filename().string()) || !IsRealFolder(name.path())) continue;
    std::error_code nameFailure;
    for (const auto& version : fs::directory_iterator(name.path(), nameFailure)) {
      std::error_code ignored;
      if (IsValidHash(version.path().filename().string()) && IsRealFolder(version.path()) &&
          fs::is_regular_file(version.path() / kDataFile, ignored)) {
        versions.push_back(version.path());
      }
    }
    // A name folder that cannot be opened makes the result false but does not stop the others from
    // being cleared.
    listed = listed && !nameFailure;
  }
  // A root that does not exist yet holds nothing to clear.
  bool cleared = listed && (!rootFailure || rootFailure == std::errc::no_such_file_or_directory);
  for (const auto& version : versions) {
    std::error_code failed;
    fs::remove_all(version, failed);
    cleared = cleared && !failed;
    // The name folder goes with its last version.
    std::error_code ignored;
    // On an error is_empty returns false, so the name folder stays, as it does when other files
    // remain in it.
    if (fs::is_empty(version.parent_path(), ignored)) fs::remove(version.parent_path(), ignored);
  }
  return cleared;
}

}  // namespace engine
