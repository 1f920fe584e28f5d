#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <functional>
#include <list>
#include <stdexcept>
#include <unordered_map>
#include <utility>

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

// The same order, for maps that lose entries one by one while large: erasing is constant time
// (a Dictionary moves every later entry), at the price of a node per entry.
template <class Key, class Value, class Hash = std::hash<Key>>
class StableDictionary {
  using Entries = std::list<std::pair<const Key, Value>>;

 public:
  using iterator = typename Entries::iterator;
  using const_iterator = typename Entries::const_iterator;

  StableDictionary() = default;
  // Moving keeps the index's iterators valid; a copy would point into the original.
  StableDictionary(StableDictionary&&) noexcept = default;
  StableDictionary& operator=(StableDictionary&&) noexcept = default;
  StableDictionary(const StableDictionary&) = delete;
  StableDictionary& operator=(const StableDictionary&) = delete;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  std::size_t count(const Key& key) const { return index_.count(key); }

  iterator find(const Key& key) {
    auto found = index_.find(key);
    return found == index_.end() ? entries_.end() : found->second;
  }
  const_iterator find(const Key& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? entries_.end() : const_iterator(found->second);
  }
  // Throws std::out_of_range for a missing key.
  const Value& at(const Key& key) const {
    auto found = index_.find(key);
    if (found == index_.end()) throw std::out_of_range("StableDictionary::at: no such key");
    return found->second->second;
  }
  Value& operator[](const Key& key) {
    auto found = index_.find(key);
    if (found != index_.end()) return found->second->second;
    entries_.emplace_back(key, Value());
    index_.emplace(key, std::prev(entries_.end()));
    return entries_.back().second;
  }
  std::size_t erase(const Key& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return 0;
    entries_.erase(found->second);
    index_.erase(found);
    return 1;
  }

 private:
  Entries entries_;
  std::unordered_map<Key, iterator, Hash> index_;
};

}  // namespace engine
