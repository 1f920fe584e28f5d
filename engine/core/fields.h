#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/math/quaternion.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace engine {

// A serialized field that refers to another engine object, type-erased so one field list can
// hold references of any object type.
struct ObjectRefField {
  std::function<Object*()> get;
  std::function<void(Object*)> set;  // ignores objects of the wrong type
};

using FieldValue =
    std::variant<bool*, int*, std::int64_t*, float*, double*, std::string*, Vector2*, Vector3*,
                 Vector4*, Quaternion*, Color*, Rect*, std::vector<std::string>*, ObjectRefField>;

// Receives the serialized fields a component declares. One declaration serves copying
// (Instantiate), prefab and scene loading, and the Lua binding.
class FieldSink {
 public:
  virtual ~FieldSink() = default;
  virtual void Add(std::string_view name, FieldValue value) = 0;

  template <class V>
  void operator()(std::string_view name, V& value) {
    Add(name, &value);
  }

  template <class T>
  void operator()(std::string_view name, Ref<T>& ref) {
    Add(name, ObjectRefField{
                  [&ref]() -> Object* { return ref.Get(); },
                  [&ref](Object* object) { ref = Ref<T>(dynamic_cast<T*>(object)); },
              });
  }
};

// Collects fields into a list, in declaration order.
class FieldList : public FieldSink {
 public:
  struct Entry {
    std::string name;
    FieldValue value;
  };
  void Add(std::string_view name, FieldValue value) override {
    entries.push_back({std::string(name), std::move(value)});
  }
  std::vector<Entry> entries;
};

}  // namespace engine
