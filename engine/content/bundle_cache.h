#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace engine {

// Downloaded bundles kept on disk, one version per hash: <root>/<bundle name>/<hash>/__data.
// Names and hashes come from downloaded catalogs, so they are checked before any path is made
// from them: a name is one safe path segment (not empty, not "." or "..", without "/",
// back-slashes or NUL) and a hash is exactly 32 hex digits. With an invalid one nothing is read,
// written or removed, and every path used is also checked to lie inside the root.
class BundleCache {
 public:
  static constexpr const char* kDataFile = "__data";

  explicit BundleCache(std::filesystem::path root);

  const std::filesystem::path& Root() const { return root_; }

  static bool IsValidName(const std::string& name);
  static bool IsValidHash(const std::string& hash);

  bool IsCached(const std::string& name, const std::string& hash) const;
  // The data file of that version, cached or not; empty for an invalid name or hash.
  std::string PathFor(const std::string& name, const std::string& hash) const;
  // Replaces the data file crash-safely (engine::WriteFileReplacing), so a crash never leaves a
  // partial bundle behind.
  Status Store(const std::string& name, const std::string& hash,
               const std::vector<std::uint8_t>& bytes);

  // Drops every cached version of the bundle. False for an invalid name or a removal failure.
  bool ClearByName(const std::string& name);
  // Drops every <name>/<hash> folder that holds a data file, and the name folders this empties;
  // other files and folders in the root stay. False when a removal fails.
  bool ClearAll();

 private:
  // root / relative, or empty when that path, with its links resolved, would not lie strictly
  // inside the root.
  std::filesystem::path Inside(const std::filesystem::path& relative) const;
  std::filesystem::path VersionFolder(const std::string& name, const std::string& hash) const;

  std::filesystem::path root_;
};

}  // namespace engine
