#pragma once

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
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

// Memory handed out in one pass and freed all at once: a parse puts the entries of all its tables
// here instead of in an allocation of each table's own. Not for use from two threads.
class Arena {
 public:
  // `bytes` aligned for any entry, valid while the arena lives.
  void* Take(std::size_t bytes) {
    bytes = (bytes + kAlign - 1) & ~(kAlign - 1);
    if (bytes > left_) {
      const std::size_t size = std::max(bytes, next_);
      next_ = std::min(next_ * 2, kMaxChunk);
      chunks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
      free_ = chunks_.back().get();
      left_ = size;
    }
    void* taken = free_;
    free_ += bytes;
    left_ -= bytes;
    return taken;
  }

 private:
  static constexpr std::size_t kAlign = alignof(std::max_align_t);
  static constexpr std::size_t kMaxChunk = std::size_t{1} << 20;
  std::vector<std::unique_ptr<std::byte[]>> chunks_;
  std::byte* free_ = nullptr;
  std::size_t left_ = 0;
  std::size_t next_ = std::size_t{1} << 10;
};

// A growable array of T over memory it owns, or over memory lent to it (by an Arena) until it
// must grow. Elements are moved as needed when it grows.
template <class T>
class SlotArray {
 public:
  SlotArray() = default;
  SlotArray(const SlotArray&) = delete;
  SlotArray& operator=(const SlotArray&) = delete;
  ~SlotArray() { Free(); }

  // Starts an empty array over lent memory for `capacity` elements.
  void Lend(void* memory, std::size_t capacity) {
    Free();
    data_ = static_cast<T*>(memory);
    capacity_ = capacity;
    owned_ = false;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T& operator[](std::size_t at) { return data_[at]; }
  const T& operator[](std::size_t at) const { return data_[at]; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }

  void reserve(std::size_t capacity) {
    if (capacity <= capacity_) return;
    T* grown = static_cast<T*>(::operator new (capacity * sizeof(T), std::align_val_t{alignof(T)}));
    for (std::size_t at = 0; at < size_; ++at) {
      new (grown + at) T(std::move(data_[at]));
      data_[at].~T();
    }
    const std::size_t size = size_;
    size_ = 0;
    Free();
    data_ = grown;
    capacity_ = capacity;
    size_ = size;
    owned_ = true;
  }
  template <class... A>
  void emplace_back(A&&... args) {
    if (size_ == capacity_) reserve(capacity_ < 8 ? 8 : capacity_ * 2);
    new (data_ + size_) T(std::forward<A>(args)...);
    ++size_;
  }
  void push_back(T value) { emplace_back(std::move(value)); }
  // Makes the array `count` copies of `value`.
  void assign(std::size_t count, const T& value) {
    Clear();
    reserve(count);
    for (; size_ < count; ++size_) new (data_ + size_) T(value);
  }

 private:
  void Clear() {
    if constexpr (!std::is_trivially_destructible_v<T>) {
      for (std::size_t at = 0; at < size_; ++at) data_[at].~T();
    }
    size_ = 0;
  }
  void Free() {
    Clear();
    if (owned_ && data_) ::operator delete (data_, std::align_val_t{alignof(T)});
    data_ = nullptr;
    capacity_ = 0;
    owned_ = true;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
  bool owned_ = true;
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
    Iterator(const SlotArray<Slot>* slots, std::size_t at) : slots_(slots), at_(at) { Skip(); }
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
    const SlotArray<Slot>* slots_;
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

  // Fills an empty map with `count` entries, entry(k) giving the k-th key and value, the first of
  // a repeated key winning; how many it kept. The slots and index live in memory from `arena`
  // until they must grow. Keys and text values are borrowed, as with AddBorrowedIfAbsent.
  template <class Entry>
  std::size_t FillBorrowed(std::size_t count, Arena& arena, Entry&& entry) {
    if (count == 0) return 0;
    assert(slots_.empty() && buckets_.empty());
    const std::size_t capacity = BucketsFor(count * 2);
    slots_.Lend(arena.Take(count * sizeof(Slot)), count);
    buckets_.Lend(arena.Take(capacity * sizeof(Bucket)), capacity);
    buckets_.assign(capacity, Bucket{});
    erased_ = 0;
    for (std::size_t k = 0; k < count; ++k) {
      auto [key, value] = entry(k);
      const std::uint32_t hash = Hash(key);
      const Place place = Locate(key, hash);
      if (place.found) continue;
      buckets_[place.bucket] = {static_cast<std::uint32_t>(slots_.size() + 1), hash};
      slots_.push_back(Slot{SlotText::Borrowed(key), std::move(value)});
    }
    size_ = slots_.size();
    return size_;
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

  static std::size_t BucketsFor(std::size_t least) {
    std::size_t capacity = 16;
    while (capacity < least) capacity *= 2;
    return capacity;
  }

  // Rebuilds the index with at least `least` buckets, dropping erased ones.
  void Rehash(std::size_t least) {
    const std::size_t capacity = BucketsFor(least);
    SlotArray<Bucket> old;
    old.reserve(buckets_.size());
    for (const Bucket& bucket : buckets_) {
      if (bucket.slot != 0 && bucket.slot != kErased) old.push_back(bucket);
    }
    buckets_.assign(capacity, Bucket{});
    erased_ = 0;
    const std::size_t mask = capacity - 1;
    for (const Bucket& bucket : old) {
      std::size_t at = bucket.hash & mask;
      while (buckets_[at].slot != 0) at = (at + 1) & mask;
      buckets_[at] = bucket;
    }
  }

  SlotArray<Slot> slots_;
  std::vector<std::size_t> freed_;
  SlotArray<Bucket> buckets_;
  std::size_t size_ = 0;
  std::size_t erased_ = 0;
  // Whether any key or value was ever copied in: otherwise texts need no freeing.
  bool owns_ = false;
};

}  // namespace Common::Utils
