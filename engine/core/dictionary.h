#pragma once

#include <tsl/ordered_map.h>

namespace engine {

// The value under `key`, or a value-initialised one (zero, clear, null) when there is none.
template <class Map, class Key>
typename Map::mapped_type ValueOrDefault(const Map& map, const Key& key) {
  auto found = map.find(key);
  return found == map.end() ? typename Map::mapped_type{} : found->second;
}

// A hash map that iterates in insertion order, as the shell's data files expect.
template <class Key, class Value>
using Dictionary = tsl::ordered_map<Key, Value>;

}  // namespace engine
