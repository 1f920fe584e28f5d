#pragma once

#include <tsl/ordered_map.h>

#include <cstddef>
#include <functional>
#include <list>
#include <stdexcept>
#include <unordered_set>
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
// (a Dictionary moves every later entry), at the price of a node per entry. Each key is stored
// once, in its entry; the index refers to the entries.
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
    return found == index_.end() ? entries_.end() : *found;
  }
  const_iterator find(const Key& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? entries_.end() : const_iterator(*found);
  }
  // Throws std::out_of_range for a missing key.
  const Value& at(const Key& key) const {
    auto found = index_.find(key);
    if (found == index_.end()) throw std::out_of_range("StableDictionary::at: no such key");
    return (*found)->second;
  }
  Value& operator[](const Key& key) {
    auto found = index_.find(key);
    if (found != index_.end()) return (*found)->second;
    entries_.emplace_back(key, Value());
    index_.insert(std::prev(entries_.end()));
    return entries_.back().second;
  }
  std::size_t erase(const Key& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return 0;
    const iterator entry = *found;
    index_.erase(found);
    entries_.erase(entry);
    return 1;
  }

 private:
  // Hashes and compares an entry by its key, so the index can be searched with a key.
  struct ByKey {
    using is_transparent = void;
    static const Key& KeyOf(const Key& key) { return key; }
    static const Key& KeyOf(const iterator& entry) { return entry->first; }
    template <class T>
    std::size_t operator()(const T& item) const {
      return Hash()(KeyOf(item));
    }
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
      return KeyOf(a) == KeyOf(b);
    }
  };

  Entries entries_;
  std::unordered_set<iterator, ByKey, ByKey> index_;
};

}  // namespace engine
