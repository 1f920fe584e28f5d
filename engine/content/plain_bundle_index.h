#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace engine {

// A bundle index read in one pass without building a JSON tree, for index text of the plain
// shape: well-formed JSON, an object with a string "name" and an array "assets" of objects with
// string "name", "type" and "entry", none of these keys twice in one object. Other keys and
// their values are passed over, as the tree reading ignores them. Any other text gives nothing,
// and the tree reading words the refusal.
struct PlainBundleIndex {
  struct Asset {
    std::string name;
    std::string type;
    std::string entry;
  };
  std::string name;
  std::vector<Asset> assets;  // in index order
};

std::optional<PlainBundleIndex> ReadPlainBundleIndex(std::span<const std::uint8_t> text);

}  // namespace engine
