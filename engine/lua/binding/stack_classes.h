#pragma once

#include <lua.hpp>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/lua/binding/binding_state.h"
#include "engine/lua/binding/object_handle.h"
#include "engine/lua/binding/stack_traits.h"

namespace engine::lua {

template <class T>
constexpr bool kIsEngineObject = std::is_base_of_v<Object, T>;

// Raises "X expected, got Y" naming the bound class of `type`.
[[noreturn]] void RaiseClassError(lua_State* L, int index, const std::type_info& type);

// The instance at `index` as a T*, or null when it is not one. A destroyed engine object
// throws MissingObjectError naming the class it was pushed as: any use but the null test is an
// error.
template <class T>
T* ToInstance(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  if (!box) return nullptr;
  if constexpr (kIsEngineObject<T>) {
    if (box->cls->kind != ClassKind::EngineObject) return nullptr;
    Object* object = HandleTarget(*box);
    if (!object) ThrowMissingObject(*box->cls->type, true);
    return dynamic_cast<T*>(object);
  } else {
    return static_cast<T*>(UpcastTo(*box, typeid(T)));
  }
}

template <class T>
bool IsInstance(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  if (!box) return false;
  if constexpr (kIsEngineObject<T>) {
    if (box->cls->kind != ClassKind::EngineObject) return false;
    if (HasAncestor(*box->cls, typeid(T))) return true;
    if (Object* object = HandleTarget(*box)) return dynamic_cast<T*>(object) != nullptr;
    // Destroyed, so only the registered classes tell; it matches an unregistered T so that
    // its use reports the loss rather than a wrong type.
    return !FindClass(L, typeid(T));
  } else {
    return UpcastTo(*box, typeid(T)) != nullptr;
  }
}

template <class T>
T& CheckInstance(lua_State* L, int index) {
  T* instance = ToInstance<T>(L, index);
  if (!instance) RaiseClassError(L, index, typeid(T));
  return *instance;
}

// Pushes an object that C++ keeps: an engine object as a handle, a plain object as a borrowed
// pointer, a value type as a copy. Either way under its most-derived registered class.
template <class T>
void PushReference(lua_State* L, T& value) {
  using U = std::remove_const_t<T>;
  U* object = const_cast<U*>(&value);
  void* complete = object;
  if constexpr (std::is_polymorphic_v<U>) complete = dynamic_cast<void*>(object);
  if constexpr (kIsEngineObject<U>) {
    const ClassInfo* start = FindClass(L, typeid(U));
    void* typed = object;
    if (!start) {
      start = &RequireClass(L, typeid(Object));
      typed = static_cast<Object*>(object);
    }
    PushHandle(L, *MostDerived(L, *start, typed, typeid(value), complete).cls, *object);
  } else {
    const ClassInfo& start = RequireClass(L, typeid(U));
    if (start.kind == ClassKind::Value) {
      if constexpr (std::is_copy_constructible_v<U>) return PushOwned<U>(L, start, value);
      throw std::logic_error("a value class must be copyable: " + start.name);
    }
    Resolved resolved = MostDerived(L, start, object, typeid(value), complete);
    PushPointer(L, *resolved.cls, resolved.object);
  }
}

// A bound class by value: pushes a copy that the userdata owns; checks copy out.
template <class T, class Enable>
struct Stack {
  // Only marks the path; the checks below fire when a conversion is actually used.
  static constexpr bool kBoundClass = true;

  static void Push(lua_State* L, const T& value) {
    AssertValue();
    PushOwned<T>(L, RequireClass(L, typeid(T)), value);
  }
  static void Push(lua_State* L, T&& value) {
    AssertValue();
    PushOwned<T>(L, RequireClass(L, typeid(T)), std::move(value));
  }
  static T Check(lua_State* L, int index) {
    AssertValue();
    return CheckInstance<T>(L, index);
  }
  static bool Is(lua_State* L, int index) { return IsInstance<T>(L, index); }

 private:
  static constexpr void AssertValue() {
    static_assert(std::is_class_v<T>, "no Lua conversion is defined for this type");
    static_assert(!kIsEngineObject<T>, "engine objects cross by reference, pointer or Ref");
  }
};

// A bound class by reference (T may be const). Checking gives the object in the userdata, so a
// value type's reference parameter edits the Lua copy.
template <class T>
struct Stack<T&> {
  using U = std::remove_const_t<T>;
  static void Push(lua_State* L, T& value) { PushReference(L, value); }
  static T& Check(lua_State* L, int index) { return CheckInstance<U>(L, index); }
  static bool Is(lua_State* L, int index) { return IsInstance<U>(L, index); }
};

// nil is nullptr.
template <class T>
struct Stack<T*, std::enable_if_t<std::is_class_v<T>>> {
  using U = std::remove_const_t<T>;
  static void Push(lua_State* L, T* value) {
    if (value) {
      PushReference(L, *value);
    } else {
      lua_pushnil(L);
    }
  }
  static T* Check(lua_State* L, int index) {
    return lua_isnoneornil(L, index) ? nullptr : &CheckInstance<U>(L, index);
  }
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || IsInstance<U>(L, index);
  }
};

// nil is a null Ref, and so is a destroyed object (a Ref parameter tests for null itself).
template <class T>
struct Stack<Ref<T>> {
  static void Push(lua_State* L, const Ref<T>& ref) { Stack<T*>::Push(L, ref.Get()); }
  static Ref<T> Check(lua_State* L, int index) {
    if (IsNullAt(L, index) && (lua_isnoneornil(L, index) || IsInstance<T>(L, index))) return {};
    return Ref<T>(&CheckInstance<T>(L, index));
  }
  static bool Is(lua_State* L, int index) { return Stack<T*>::Is(L, index); }
};

// Engine objects owned elsewhere (the catalog owns assets): Lua keeps only a weak handle.
template <class T>
struct Stack<std::shared_ptr<T>> {
  static_assert(kIsEngineObject<T>, "shared_ptr crosses only for engine objects");
  static void Push(lua_State* L, const std::shared_ptr<T>& object) {
    Stack<T*>::Push(L, object.get());
  }
  static std::shared_ptr<T> Check(lua_State* L, int index) {
    return Stack<Ref<T>>::Check(L, index).Lock();
  }
  static bool Is(lua_State* L, int index) { return Stack<T*>::Is(L, index); }
};

}  // namespace engine::lua
