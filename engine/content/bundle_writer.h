#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace engine {

// Builds a bundle file (see AssetBundle) from assets' bytes. The output depends only on what was
// added: bundle.json first, then the assets in name order as "assets/0", "assets/1", ..., each
// deflated at level 9 and dated 1980-01-01 00:00, so the same content always gives the same bytes.
class BundleWriter {
 public:
  explicit BundleWriter(std::string bundleName);

  // Refuses a name that is not a safe relative name (see IsSafeRelativeName), a name added before,
  // or an empty type name.
  Status Add(const std::string& name, const std::string& typeName, std::vector<std::uint8_t> bytes);
  // Replaces the file at path.
  Status Write(const std::string& path) const;

 private:
  struct Entry {
    std::string typeName;
    std::vector<std::uint8_t> bytes;
  };

  std::string IndexText() const;

  std::string bundleName_;
  std::map<std::string, Entry> assets_;  // in name order
};

}  // namespace engine
