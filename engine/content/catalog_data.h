#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/resource_locator.h"

namespace engine {

// The catalog file: every location once (with its dependencies by index) and the ordered map
// of keys to locations. Names that come from it never escape their folder: keys, bundle names
// and hashes are checked when it is read.
//
//   {"locations": [{"primaryKey": "...", "internalId": "...", "providerId": "...",
//                   "resourceType": "...", "dependencies": [1],
//                   "data": {"hash": "<32 hex>", "crc": 0, "bundleName": "...",
//                            "bundleSize": 0, "useCrcForCachedBundle": false}}],
//    "keys": [{"key": "Assets/Scripts/Main.txt", "locations": [0]}]}
class ContentCatalogData {
 public:
  // The longest dependency chain a catalog may hold (a location counts as 1). Real catalogs go
  // two or three deep; a longer chain is refused as malformed.
  static constexpr size_t kMaxDependencyDepth = 64;

  // Throws std::invalid_argument naming what is wrong with a malformed catalog.
  static std::shared_ptr<ResourceLocationMap> Parse(const std::string& text,
                                                    const std::string& locatorId);
  // The same layout, deterministic for the same map.
  static std::string Write(const ResourceLocationMap& map);
};

// The catalog's runtime data ("settings.json"): where its catalogs are.
//   {"catalogLocations": [{"keys": ["..."], "internalId": "...", "providerId": "...",
//                          "resourceType": "..."}]}
struct RuntimeData {
  std::vector<LocationPtr> catalogLocations;

  // Throws std::invalid_argument for malformed runtime data.
  static RuntimeData Parse(const std::string& text);
  std::string Write() const;
};

// Whether a name read from downloaded data is safe to join to a folder: not empty, not
// absolute, without "..", back-slashes or NUL.
bool IsSafeRelativeName(std::string_view name);
// Exactly 32 hexadecimal digits.
bool IsBundleHash(const std::string& hash);

}  // namespace engine
