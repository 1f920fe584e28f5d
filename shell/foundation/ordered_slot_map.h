#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Common::Utils {

// A text-keyed map that iterates in insertion order, where an entry added after a removal takes
// the slot of the most recently removed entry. Written files list entries in this order, so it
// must not depend on the hash.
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
  std::size_t Size() const { return index_.size(); }
  bool Contains(const std::string& key) const { return index_.contains(key); }

  const V* Find(const std::string& key) const {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &slots_[found->second]->second;
  }
  V* Find(const std::string& key) {
    auto found = index_.find(key);
    return found == index_.end() ? nullptr : &slots_[found->second]->second;
  }

  // Replaces the value in place when the key is present.
  void Set(const std::string& key, V value) {
    if (V* present = Find(key)) {
      *present = std::move(value);
      return;
    }
    std::size_t at = slots_.size();
    if (freed_.empty()) {
      slots_.emplace_back();
    } else {
      at = freed_.back();
      freed_.pop_back();
    }
    slots_[at].emplace(key, std::move(value));
    index_.emplace(key, at);
  }

  bool Erase(const std::string& key) {
    auto found = index_.find(key);
    if (found == index_.end()) return false;
    slots_[found->second].reset();
    freed_.push_back(found->second);
    index_.erase(found);
    return true;
  }

 private:
  std::vector<Slot> slots_;
  std::vector<std::size_t> freed_;
  std::unordered_map<std::string, std::size_t> index_;
};

}  // namespace Common::Utils
