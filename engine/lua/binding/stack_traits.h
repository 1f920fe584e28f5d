#pragma once

#include <cstddef>
#include <lua.hpp>
#include <type_traits>
#include <utility>

namespace engine::lua {

// How a C++ type crosses the Lua stack. Each specialisation has
//   static void Push(lua_State*, value);      never raises a Lua error
//   static X Check(lua_State*, int index);     raises a Lua argument error on a wrong value
//   static bool Is(lua_State*, int index);     whether Check would accept the value
// Specialise it for types of your own. The primary template handles bound classes by value;
// Stack<T&> and Stack<T*> handle them by reference.
template <class T, class Enable = void>
struct Stack;

// Whether T goes through the bound-class path (the primary template).
template <class T>
constexpr bool kIsBoundClass = requires {
  Stack<T>::kBoundClass;
};

// The Stack for a parameter or result type: references to bound classes keep their reference,
// anything else is taken by value.
template <class T>
struct StackForType {
  using Type = Stack<std::remove_cv_t<T>>;
};
template <class T>
struct StackForType<T&> {
  using Type =
      std::conditional_t<kIsBoundClass<std::remove_cv_t<T>>, Stack<T&>, Stack<std::remove_cv_t<T>>>;
};
template <class T>
struct StackForType<T&&> {
  using Type = Stack<std::remove_cv_t<T>>;
};
// String literals.
template <std::size_t N>
struct StackForType<const char (&)[N]> {
  using Type = Stack<const char*>;
};
template <class T>
using StackFor = typename StackForType<T>::Type;

// What a call keeps for a parameter of type P while the call runs.
template <class P>
using ArgHolder =
    std::conditional_t<std::is_lvalue_reference_v<P> && kIsBoundClass<std::remove_cvref_t<P>>, P,
                       std::remove_cvref_t<P>>;

// Push<T>(L, v) pushes v as a T; deduced, an lvalue pushes as a reference (a plain object as a
// borrowed pointer, a value type as a copy).
template <class T>
void Push(lua_State* L, T&& value) {
  StackFor<T>::Push(L, std::forward<T>(value));
}

template <class T>
decltype(auto) Check(lua_State* L, int index) {
  return StackFor<T>::Check(L, index);
}

template <class T>
bool Is(lua_State* L, int index) {
  return StackFor<T>::Is(L, index);
}

}  // namespace engine::lua
