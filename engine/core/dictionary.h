#pragma once

#include <tsl/ordered_map.h>
#include <tsl/ordered_set.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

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

// The same with its entries in one vector, for large maps on hot paths: a lookup reads the bucket
// array and one entry, and entries looked up in the order they were added lie one after another.
// An entry may move when another is added or erased.
template <class Key, class Value, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
using FlatDictionary =
    tsl::ordered_map<Key, Value, Hash, Equal, std::allocator<std::pair<Key, Value>>,
                     std::vector<std::pair<Key, Value>>>;

// A set laid out the same way: its keys in one vector, found through one bucket array.
template <class Key, class Hash = std::hash<Key>, class Equal = std::equal_to<Key>>
using FlatSet = tsl::ordered_set<Key, Hash, Equal, std::allocator<Key>, std::vector<Key>>;

}  // namespace engine
