#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <typeinfo>

#include "engine/core/object.h"

namespace engine {

// Raised when code dereferences a Ref whose object is gone (or was never set).
class MissingObjectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

[[noreturn]] void ThrowMissingObject(const std::type_info& type, bool wasSet);

// A handle to an engine object. It compares equal to null once the object is destroyed, and
// dereferencing it then throws MissingObjectError instead of touching freed memory.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  explicit Ref(const std::shared_ptr<T>& object) : weak_(object), raw_(object.get()) {}
  // From an object the World already owns.
  explicit Ref(T* object) {
    if (object) {
      auto shared = std::static_pointer_cast<T>(
          std::const_pointer_cast<Object>(static_cast<const Object*>(object)->shared_from_this()));
      weak_ = shared;
      raw_ = object;
    }
  }
  template <class U>
  requires std::convertible_to<U*, T*> Ref(const Ref<U>& other)
      : weak_(other.weak_), raw_(other.raw_) {}

  // The object, or nullptr once destroyed.
  T* Get() const {
    if (!raw_ || weak_.expired() || static_cast<const Object*>(raw_)->IsDestroyed()) return nullptr;
    return raw_;
  }
  std::shared_ptr<T> Lock() const { return Get() ? weak_.lock() : nullptr; }
  // The object's memory, destroyed or not, while anything still holds it (null once freed): for
  // keys that must not pass to a later object at the same address.
  std::shared_ptr<T> Allocation() const { return weak_.lock(); }
  explicit operator bool() const { return Get() != nullptr; }

  T* operator->() const { return &Checked(); }
  T& operator*() const { return Checked(); }

  // Null-aware cast: null when the object is gone or is not a U.
  template <class U>
  Ref<U> As() const {
    Ref<U> result;
    if (U* cast = dynamic_cast<U*>(Get())) result = Ref<U>(cast);
    return result;
  }

  // Null-aware: true once the object is destroyed.
  friend bool operator==(const Ref& ref, std::nullptr_t) { return ref.Get() == nullptr; }
  // Identity: two Refs are equal when they were made for the same object (or both for none),
  // destroyed or not, so Refs can key hashed containers. The object is told by its ownership,
  // which a Ref keeps alive, not by its address: a later object may take the freed address.
  template <class U>
  bool operator==(const Ref<U>& other) const {
    return !weak_.owner_before(other.weak_) && !other.weak_.owner_before(weak_);
  }

 private:
  template <class U>
  friend class Ref;
  friend struct std::hash<Ref>;

  const Object* Identity() const { return raw_ ? static_cast<const Object*>(raw_) : nullptr; }

  T& Checked() const {
    T* object = Get();
    if (!object) ThrowMissingObject(typeid(T), raw_ != nullptr);
    return *object;
  }

  std::weak_ptr<T> weak_;
  T* raw_ = nullptr;
};

template <class T>
Ref<T> MakeRef(T* object) {
  return Ref<T>(object);
}

}  // namespace engine

template <class T>
struct std::hash<engine::Ref<T>> {
  size_t operator()(const engine::Ref<T>& ref) const {
    // The address the object had, not Get(): a destroyed object must keep its slot in a hashed
    // container. A later object at the same address hashes alike but is not equal.
    return std::hash<const void*>()(static_cast<const void*>(ref.Identity()));
  }
};
