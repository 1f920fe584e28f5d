#pragma once

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <utility>
#include <vector>

namespace engine {

// A list that keeps its first element in place and only the ones after it on the heap, for
// lists that mostly hold one element and come and go by the thousand.
template <class T>
class SmallList {
 public:
  template <class List, class Value>
  class Iterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = Value*;
    using reference = Value&;

    Iterator(List* list, std::size_t index) : list_(list), index_(index) {}
    reference operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return &(*list_)[index_]; }
    Iterator& operator++() {
      ++index_;
      return *this;
    }
    bool operator==(const Iterator& other) const { return index_ == other.index_; }

   private:
    List* list_;
    std::size_t index_;
  };
  using iterator = Iterator<SmallList, T>;
  using const_iterator = Iterator<const SmallList, const T>;

  SmallList() = default;
  SmallList(std::initializer_list<T> values) {
    for (const T& value : values) push_back(value);
  }
  SmallList(SmallList&& other) noexcept
      : first_(std::exchange(other.first_, std::nullopt)), rest_(std::move(other.rest_)) {
    other.rest_.clear();
  }
  SmallList& operator=(SmallList&& other) noexcept {
    first_ = std::exchange(other.first_, std::nullopt);
    rest_ = std::move(other.rest_);
    other.rest_.clear();
    return *this;
  }
  SmallList(const SmallList&) = default;
  SmallList& operator=(const SmallList&) = default;

  void push_back(T value) {
    if (first_) {
      rest_.push_back(std::move(value));
    } else {
      first_.emplace(std::move(value));
    }
  }
  void clear() {
    first_.reset();
    rest_.clear();
  }

  bool empty() const { return !first_; }
  std::size_t size() const { return first_ ? 1 + rest_.size() : 0; }
  T& operator[](std::size_t index) { return index == 0 ? *first_ : rest_[index - 1]; }
  const T& operator[](std::size_t index) const { return index == 0 ? *first_ : rest_[index - 1]; }

  iterator begin() { return {this, 0}; }
  iterator end() { return {this, size()}; }
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  std::optional<T> first_;
  std::vector<T> rest_;
};

}  // namespace engine
