#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>

#include "engine/core/transform.h"

namespace engine {

// The component types content may name: prefabs and scenes add components by type name. One per
// World; code registers the types its content uses.
class ComponentFactory {
 public:
  template <class T>
  void Register() {
    static_assert(std::is_same_v<typename T::Self, T>,
                  "the component class lacks ENGINE_COMPONENT");
    makers_[std::string(T::kTypeName)] = [] { return std::shared_ptr<Component>(new T()); };
    if constexpr (std::is_base_of_v<Transform, T>) transforms_.insert(std::string(T::kTypeName));
  }
  // Whether the type is a kind of transform, which takes the place of an object's transform.
  bool IsTransform(std::string_view typeName) const {
    return transforms_.count(std::string(typeName)) > 0;
  }
  bool Knows(std::string_view typeName) const { return makers_.count(std::string(typeName)) > 0; }
  // A new component of the type, not yet on any object; null for an unknown type.
  std::shared_ptr<Component> Create(std::string_view typeName) const {
    auto found = makers_.find(std::string(typeName));
    return found == makers_.end() ? nullptr : found->second();
  }

 private:
  std::unordered_map<std::string, std::function<std::shared_ptr<Component>()>> makers_;
  std::unordered_set<std::string> transforms_;
};

}  // namespace engine
