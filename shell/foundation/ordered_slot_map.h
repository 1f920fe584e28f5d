#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace Common::Utils {

// The bytes of a key or a scalar in an OrderedSlotMap: borrowed from a text that outlives the map
// (a parsed text, which the tables made from it keep alive), or owned by the map. Plain data, so
// the map moves its slots as bytes and has nothing to free when it owns nothing.
class SlotText {
 public:
  static SlotText Borrowed(std::string_view text) { return SlotText(text.data(), text.size()); }
  static SlotText Owned(std::string_view text) {
    char* copy = text.empty() ? nullptr : new char[text.size()];
    if (copy) std::memcpy(copy, text.data(), text.size());
    return SlotText(copy, text.size() | kOwned);
  }
  // A scalar stored without text.
  static SlotText Absent() { return SlotText(nullptr, kAbsent); }

  std::string_view View() const { return {data_, static_cast<std::size_t>(bits_ & kSize)}; }
  bool IsAbsent() const { return (bits_ & kAbsent) != 0; }
  bool IsOwned() const { return (bits_ & kOwned) != 0; }
  void Release() {
    if (IsOwned()) delete[] data_;
    *this = Absent();
  }

 private:
  static constexpr std::uint64_t kOwned = std::uint64_t{1} << 63;
  static constexpr std::uint64_t kAbsent = std::uint64_t{1} << 62;
  static constexpr std::uint64_t kSize = kAbsent - 1;

  SlotText(const char* data, std::uint64_t bits) : data_(data), bits_(bits) {}

  const char* data_;
  std::uint64_t bits_;
};

// A text-keyed map that iterates in insertion order, where an entry added after a removal takes
// the slot of the most recently removed entry. Written files list entries in this order, so it
// must not depend on the hash. The index is one flat open-addressed array over the slots: a
// parse fills tens of thousands of entries, and a node per entry would cost more than the parse.
// Keys are SlotTexts; so are the values of a map of texts, which it hands out as optional views.
template <class V>
class OrderedSlotMap {
  static constexpr bool kTextValues = std::is_same_v<V, SlotText>;

  struct Slot {
    SlotText key;  // absent: the slot is free
    V value;
  };

 public:
  // What iteration shows of a value: an optional view for texts, the value itself otherwise.
  using Shown = std::conditional_t<kTextValues, std::optional<std::string_view>, const V&>;

  class Iterator {
   public:
    Iterator(const std::vector<Slot>* slots, std::size_t at) : slots_(slots), at_(at) { Skip(); }
    std::pair<std::string_view, Shown> operator*() const {
      const Slot& slot = (*slots_)[at_];
      return {slot.key.View(), Show(slot.value)};
    }
    Iterator& operator++() {
      ++at_;
      Skip();
      return *this;
    }
    bool operator==(const Iterator& other) const { return at_ == other.at_; }

   private:
    void Skip() {
      while (at_ < slots_->size() && (*slots_)[at_].key.IsAbsent()) ++at_;
    }
    const std::vector<Slot>* slots_;
    std::size_t at_;
  };

  OrderedSlotMap() = default;
  OrderedSlotMap(const OrderedSlotMap&) = delete;
  OrderedSlotMap& operator=(const OrderedSlotMap&) = delete;
  ~OrderedSlotMap() {
    if (!owns_ && std::is_trivially_destructible_v<V>) return;
    for (Slot& slot : slots_) {
      slot.key.Release();
      if constexpr (kTextValues) slot.value.Release();
    }
  }

  Iterator begin() const { return Iterator(&slots_, 0); }
  Iterator end() const { return Iterator(&slots_, slots_.size()); }
  std::size_t Size() const { return size_; }
  bool Contains(std::string_view key) const { return Locate(key, Hash(key)).found; }

  const V* Find(std::string_view key) const {
    const Place place = Locate(key, Hash(key));
    return place.found ? &slots_[buckets_[place.bucket].slot - 1].value : nullptr;
  }

  // Replaces the value in place when the key is present; a new key is copied.
  void Set(std::string_view key, V value) {
    const std::uint32_t hash = Hash(key);
    const Place place = Locate(key, hash);
    if (place.found) {
      V& present = slots_[buckets_[place.bucket].slot - 1].value;
      if constexpr (kTextValues) present.Release();
      present = std::move(value);
    } else {
      Add(SlotText::Owned(key), hash, place.bucket, std::move(value));
    }
    owns_ = true;
  }

  // Adds the value `make()` gives when the key is absent; whether it did. One probe of the index,
  // and no value made for a key that is taken. The key's bytes, and a text value's, are
  // borrowed: they must outlive the map.
  template <class Make>
  bool AddBorrowedIfAbsent(std::string_view key, Make&& make) {
    const std::uint32_t hash = Hash(key);
    const Place place = Locate(key, hash);
    if (place.found) return false;
    Add(SlotText::Borrowed(key), hash, place.bucket, std::forward<Make>(make)());
    return true;
  }

  // Room for `count` more entries without growing.
  void Reserve(std::size_t count) {
    slots_.reserve(slots_.size() + count);
    if ((size_ + erased_ + count) * 2 > buckets_.size()) Rehash((size_ + count) * 2);
  }

  bool Erase(std::string_view key) {
    const Place place = Locate(key, Hash(key));
    if (!place.found) return false;
    Bucket& bucket = buckets_[place.bucket];
    Slot& slot = slots_[bucket.slot - 1];
    slot.key.Release();
    if constexpr (kTextValues) {
      slot.value.Release();
    } else {
      slot.value = V();
    }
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

  static Shown Show(const V& value) {
    if constexpr (kTextValues) {
      return value.IsAbsent() ? std::nullopt : std::optional<std::string_view>(value.View());
    } else {
      return value;
    }
  }

  // Eight bytes at a time, the last eight overlapping the word before them, so that no key
  // costs a loop per byte; then a final mix, so that the low bits, which pick the bucket, depend
  // on every byte.
  static std::uint32_t Hash(std::string_view key) {
    constexpr std::uint64_t kMultiplier = 0x9E3779B97F4A7C15u;
    const auto load = [](const char* at, std::size_t bytes) {
      std::uint64_t word = 0;
      std::memcpy(&word, at, bytes);
      return word;
    };
    const char* at = key.data();
    std::size_t left = key.size();
    std::uint64_t hash = left * kMultiplier;
    std::uint64_t last = 0;
    if (left >= 8) {
      for (; left > 8; left -= 8, at += 8) {
        hash = (hash ^ load(at, 8)) * kMultiplier;
        hash ^= hash >> 29;
      }
      last = load(at + left - 8, 8);
    } else if (left >= 4) {
      last = load(at, 4) << 32 | load(at + left - 4, 4);
    } else if (left > 0) {
      last = load(at, 1) << 16 | load(at + left / 2, 1) << 8 | load(at + left - 1, 1);
    }
    hash = (hash ^ last) * kMultiplier;
    hash ^= hash >> 33;
    hash *= 0xFF51AFD7ED558CCDu;
    hash ^= hash >> 33;
    return static_cast<std::uint32_t>(hash);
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
      } else if (bucket.hash == hash && slots_[bucket.slot - 1].key.View() == key) {
        return {true, at};
      }
    }
  }

  // Adds an absent key at `bucket`, where Locate placed it.
  void Add(SlotText key, std::uint32_t hash, std::size_t bucket, V value) {
    // At most half the buckets in use, erased ones included, so every probe ends soon.
    if ((size_ + erased_ + 1) * 2 > buckets_.size()) {
      Rehash((size_ + 1) * 4);
      bucket = Locate(key.View(), hash).bucket;
    }
    std::size_t at = slots_.size();
    if (freed_.empty()) {
      slots_.push_back(Slot{key, std::move(value)});
    } else {
      at = freed_.back();
      freed_.pop_back();
      slots_[at] = Slot{key, std::move(value)};
    }
    if (buckets_[bucket].slot == kErased) --erased_;
    buckets_[bucket] = {static_cast<std::uint32_t>(at + 1), hash};
    ++size_;
  }

  // Rebuilds the index with at least `least` buckets, dropping erased ones.
  void Rehash(std::size_t least) {
    std::size_t capacity = 16;
    while (capacity < least) capacity *= 2;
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
  // Whether any key or value was ever copied in: otherwise texts need no freeing.
  bool owns_ = false;
};

}  // namespace Common::Utils
