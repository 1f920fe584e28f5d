#pragma once

#include <initializer_list>
#include <lua.hpp>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/binding/class_binder.h"
#include "engine/lua/binding/class_tables.h"

namespace engine::lua {

// Registers C++ types and functions with a Lua state, under the global table Shell:
//   Binder(L).Class<Transform, Component>("Engine.Transform").Property(...).Method(...);
// Names are dotted paths below Shell; missing tables are made on demand.
class Binder {
 public:
  explicit Binder(lua_State* L) : L_(L) {}

  // A plain class, crossing as a borrowed pointer: its objects must outlive Lua's use of them
  // (shell singletons and managers). An engine::Object subclass instead crosses as a weak handle.
  // A base, when given, must be bound already.
  template <class T, class Base = void>
  ClassBinder<T> Class(std::string_view name) {
    constexpr ClassKind kind =
        std::is_base_of_v<Object, T> ? ClassKind::EngineObject : ClassKind::Plain;
    return ClassBinder<T>(L_, DefineClass(L_, Spec<T, Base>(name, kind)));
  }

  // A value type: every crossing copies it into a Lua-owned userdata.
  template <class T, class Base = void>
  ClassBinder<T> ValueClass(std::string_view name) {
    static_assert(std::is_copy_constructible_v<T> && !std::is_base_of_v<Object, T>);
    return ClassBinder<T>(L_, DefineClass(L_, Spec<T, Base>(name, ClassKind::Value)));
  }

  // A table of integers; the enum itself crosses as an integer everywhere.
  template <class E>
  Binder& Enum(std::string_view name,
               std::initializer_list<std::pair<std::string_view, E>> values) {
    std::vector<std::pair<std::string_view, lua_Integer>> numbers;
    for (const auto& [key, value] : values)
      numbers.emplace_back(key, static_cast<lua_Integer>(value));
    DefineEnum(name, numbers);
    return *this;
  }

  // A free function at a dotted path ("Engine.IsNull"); a path bound again adds an overload.
  template <class F>
  Binder& Function(std::string_view path, F function) {
    AddFunction(path, MakeCallable(std::move(function)));
    return *this;
  }

  // Ties the Lua functions held by C++ (LuaFunction, std::function) to a token of the state's
  // owner as well: once it expires they do nothing, even before lua_close.
  static void SetStateLifetime(lua_State* L, std::weak_ptr<const void> lifetime);

 private:
  template <class T, class Base>
  static ClassSpec Spec(std::string_view name, ClassKind kind) {
    ClassSpec spec{&typeid(T), name, kind};
    if constexpr (!std::is_void_v<Base>) {
      static_assert(std::is_base_of_v<Base, T>, "the base must be a base class of T");
      spec.base = &typeid(Base);
      spec.toBase = [](void* p) -> void* { return static_cast<Base*>(static_cast<T*>(p)); };
      if constexpr (std::is_polymorphic_v<Base>) {
        spec.fromBase = [](void* p) -> void* { return dynamic_cast<T*>(static_cast<Base*>(p)); };
      }
    }
    return spec;
  }

  void DefineEnum(std::string_view name,
                  const std::vector<std::pair<std::string_view, lua_Integer>>& values);
  void AddFunction(std::string_view path, std::unique_ptr<Callable> callable);

  lua_State* L_;
};

}  // namespace engine::lua
