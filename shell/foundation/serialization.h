#pragma once

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/json.h"

namespace Common::Template {

template <class... T>
class Serialization;

// Gives a list the shape {"target":[...]} for the JSON serializer.
template <class T>
class Serialization<T> {
 public:
  Serialization() : target_(std::make_shared<std::vector<T>>()) {}
  // Wraps the list itself, not a copy.
  explicit Serialization(std::shared_ptr<std::vector<T>> target) : target_(std::move(target)) {}

  std::vector<T>& ToList() const { return *target_; }

  template <class J>
  friend void to_json(J& json, const Serialization& wrapper) {
    json = J::object();
    json["target"] = *wrapper.target_;
  }
  template <class J>
  friend void from_json(const J& json, Serialization& wrapper) {
    auto list = std::make_shared<std::vector<T>>();
    if (auto found = json.find("target"); found != json.end()) found->get_to(*list);
    wrapper.target_ = std::move(list);
  }

 private:
  std::shared_ptr<std::vector<T>> target_;
};

// Gives a dictionary the shape {"keys":[...],"values":[...]}: two parallel lists in the
// dictionary's order, filled just before writing and turned back into a dictionary after a read.
template <class TKey, class TValue>
class Serialization<TKey, TValue> {
 public:
  using Dictionary = engine::Dictionary<TKey, TValue>;

  Serialization() : target_(std::make_shared<Dictionary>()) {}
  explicit Serialization(std::shared_ptr<Dictionary> target) : target_(std::move(target)) {}

  Dictionary& ToDictionary() const { return *target_; }

  void OnBeforeSerialize() const {
    keys_.clear();
    values_.clear();
    for (const auto& [key, value] : *target_) {
      keys_.push_back(key);
      values_.push_back(value);
    }
  }

  // Pairs beyond the shorter list are dropped; a repeated key throws std::invalid_argument.
  void OnAfterDeserialize() {
    const size_t count = std::min(keys_.size(), values_.size());
    auto target = std::make_shared<Dictionary>(count);
    for (size_t i = 0; i < count; ++i) {
      if (!target->emplace(keys_[i], values_[i]).second) {
        throw std::invalid_argument("An item with the same key has already been added. Key: " +
                                    engine::Json(keys_[i]).dump());
      }
    }
    target_ = std::move(target);
  }

  template <class J>
  friend void to_json(J& json, const Serialization& wrapper) {
    wrapper.OnBeforeSerialize();
    json = J::object();
    json["keys"] = wrapper.keys_;
    json["values"] = wrapper.values_;
  }
  template <class J>
  friend void from_json(const J& json, Serialization& wrapper) {
    wrapper.keys_.clear();
    wrapper.values_.clear();
    if (auto found = json.find("keys"); found != json.end()) found->get_to(wrapper.keys_);
    if (auto found = json.find("values"); found != json.end()) found->get_to(wrapper.values_);
    wrapper.OnAfterDeserialize();
  }

 private:
  mutable std::vector<TKey> keys_;
  mutable std::vector<TValue> values_;
  std::shared_ptr<Dictionary> target_;
};

}  // namespace Common::Template
