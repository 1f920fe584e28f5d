#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Common::Utils {

// A text-keyed map that iterates in insertion order, where an entry added after a removal takes
// the slot of the most recently removed entry. Written files list entries in this order, so it
// must not depend on the hash. The index is one flat open-addressed array over the slots: a
// parse fills tens of thousands of entries, and a node per entry would cost more than the parse.
template <class V>
class OrderedSlotMap {
  using Slot = std::optional<std::pair<std::string, V>>;

 public:
  class Iterator {
   public:
    Iterator(const std::vector<Slot>* slots, std::size_t at) : slots_(slots), at_(at) { Skip(); }
    const std::pair<std::string, V>& operator*() const { return *(*slots_)[at_]; }
    const std::pair<std::string, V>* operator->() const { return &*(*slots_)[at_]; }
    Iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    void Skip() {
      while (at_ < slots_->size() && !(*slots_)[at_]) ++at_;
    }
    const std::vector<Slot>* slots_;
    std::size_t at_;
  };

  Iterator begin() const { return Iterator(&slots_, 0); }
  Iterator end() const { return Iterator(&slots_, slots_.size()); }
  std::size_t Size() const { return size_; }
  bool Contains(std::string_view key) const { return Locate(key, Hash(key)).found; }

  const V* Find(std::string_view key) const {
    const Place place = Locate(key, Hash(key));
    return place.found ? &slots_[buckets_[place.bucket].slot - 1]->second : nullptr;
  }
  V* Find(std::string_view key) {
    return const_cast<V*>(static_cast<const OrderedSlotMap*>(this)->Find(key));
  }

  // Replaces the value in place when the key is present.
  void Set(std::string_view key, V value) {
    if (V* present = Find(key)) {
      *present = std::move(value);
      return;
    }
    Add(key, Hash(key), std::move(value));
  }

  // Adds the value `make()` gives when the key is absent; whether it did. One probe of the index,
  // and no value made for a key that is taken.
  template <class Make>
  bool AddIfAbsent(std::string_view key, Make&& make) {
    const std::uint32_t hash = Hash(key);
    if (Locate(key, hash).found) return false;
    Add(key, hash, std::forward<Make>(make)());
    return true;
  }

  bool Erase(std::string_view key) {
    const Place place = Locate(key, Hash(key));
    if (!place.found) return false;
    Bucket& bucket = buckets_[place.bucket];
    slots_[bucket.slot - 1].reset();
    freed_.push_back(bucket.slot - 1);
    bucket.slot = kErased;
    --size_;
    ++erased_;
    return true;
  }

 private:
  // slot is the slot index + 1; 0 marks a bucket never used, kErased one whose entry went.
  struct Bucket {
    std::uint32_t slot = 0;
    std::uint32_t hash = 0;
  };
  struct Place {
    bool found;
    std::size_t bucket;  // the entry's bucket, or the one a new entry would take
  };
  static constexpr std::uint32_t kErased = UINT32_MAX;

  static std::uint32_t Hash(std::string_view key) {
    return static_cast<std::uint32_t>(std::hash<std::string_view>()(key));
  }

  Place Locate(std::string_view key, std::uint32_t hash) const {
    if (buckets_.empty()) return {false, 0};
    const std::size_t mask = buckets_.size() - 1;
    std::optional<std::size_t> reusable;
    for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
      const Bucket& bucket = buckets_[at];
      if (bucket.slot == 0) return {false, reusable.value_or(at)};
      if (bucket.slot == kErased) {
        if (!reusable) reusable = at;
      } else if (bucket.hash == hash && slots_[bucket.slot - 1]->first == key) {
        return {true, at};
      }
    }
  }

  void Add(std::string_view key, std::uint32_t hash, V value) {
    // At most half the buckets in use, erased ones included, so every probe ends soon.
    if ((size_ + erased_ + 1) * 2 > buckets_.size()) Rehash();
    std::size_t at = slots_.size();
    if (freed_.empty()) {
      slots_.emplace_back();
    } else {
      at = freed_.back();
      freed_.pop_back();
    }
    slots_[at].emplace(std::string(key), std::move(value));
    const Place place = Locate(key, hash);
    if (buckets_[place.bucket].slot == kErased) --erased_;
    buckets_[place.bucket] = {static_cast<std::uint32_t>(at + 1), hash};
    ++size_;
  }

  void Rehash() {
    std::size_t capacity = 16;
    while (capacity < (size_ + 1) * 4) capacity *= 2;
    std::vector<Bucket> old = std::move(buckets_);
    buckets_.assign(capacity, Bucket{});
    erased_ = 0;
    const std::size_t mask = capacity - 1;
    for (const Bucket& bucket : old) {
      if (bucket.slot == 0 || bucket.slot == kErased) continue;
      std::size_t at = bucket.hash & mask;
      while (buckets_[at].slot != 0) at = (at + 1) & mask;
      buckets_[at] = bucket;
    }
  }

  std::vector<Slot> slots_;
  std::vector<std::size_t> freed_;
  std::vector<Bucket> buckets_;
  std::size_t size_ = 0;
  std::size_t erased_ = 0;
};

}  // namespace Common::Utils
