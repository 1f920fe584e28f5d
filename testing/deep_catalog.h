#pragma once

#include <cstddef>
#include <string>

namespace testing {

// The text of a content catalog whose dependency chain is `depth` locations deep: location i
// depends on location i + 1, or, with `bottomUp`, on location i - 1 (so that a reader meets the
// chain from its end), and key "k<i>" names location i.
inline std::string DeepCatalogText(std::size_t depth, bool bottomUp = false) {
  std::string locations;
  std::string keys;
  for (std::size_t i = 0; i < depth; ++i) {
    const bool last = bottomUp ? i == 0 : i + 1 == depth;
    const std::size_t next = bottomUp ? i - 1 : i + 1;
    const std::string separator = i ? "," : "";
    locations += separator + R"({"primaryKey": "k)" + std::to_string(i) +
                 R"(", "internalId": "i", "providerId": "p", "dependencies": [)" +
                 (last ? "" : std::to_string(next)) + "]}";
    keys += separator + R"({"key": "k)" + std::to_string(i) + R"(", "locations": [)" +
            std::to_string(i) + "]}";
  }
  return R"({"locations": [)" + locations + R"(], "keys": [)" + keys + "]}";
}

}  // namespace testing
