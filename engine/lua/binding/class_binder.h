#pragma once

#include <lua.hpp>
#include <memory>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/lua/binding/class_info.h"
#include "engine/lua/binding/overloads.h"

namespace engine::lua {

// The untyped half of ClassBinder: places bound functions in the class's tables. Registering a
// method, static method or metamethod name again adds an overload; a property replaces.
class ClassBinderBase {
 public:
  ClassBinderBase(lua_State* L, ClassInfo& info) : L_(L), info_(&info) {}

 protected:
  void AddMethod(std::string_view name, std::unique_ptr<Callable> callable);
  void AddStaticMethod(std::string_view name, std::unique_ptr<Callable> callable);
  void AddMetamethod(std::string_view event, std::unique_ptr<Callable> callable);
  // `setter` may be null (read-only).
  void SetProperty(std::string_view name, std::unique_ptr<Callable> getter,
                   std::unique_ptr<Callable> setter);
  void SetStaticProperty(std::string_view name, std::unique_ptr<Callable> getter,
                         std::unique_ptr<Callable> setter);

 private:
  lua_State* L_;
  ClassInfo* info_;
};

// Binds the members of T. Methods take the object first (a member function pointer, or a free
// function or lambda whose first parameter is T&, const T& or T*) and are called with ':';
// static methods and properties live on the class table and are used with '.'.
template <class T>
class ClassBinder : public ClassBinderBase {
 public:
  using ClassBinderBase::ClassBinderBase;

  // Adds an overload of the static function New(A...), which returns a Lua-owned T.
  template <class... A>
  ClassBinder& Constructor() {
    static_assert(!std::is_base_of_v<Object, T>, "engine objects are made by their factories");
    AddStaticMethod("New", MakeCallable([](A... args) { return T(std::forward<A>(args)...); }));
    return *this;
  }

  template <class F>
  ClassBinder& Method(std::string_view name, F function) {
    AddMethod(name, MakeCallable(std::move(function)));
    return *this;
  }

  template <class F>
  ClassBinder& StaticMethod(std::string_view name, F function) {
    AddStaticMethod(name, MakeCallable(std::move(function)));
    return *this;
  }

  // A getter taking the object; a data member pointer gives a read-write property.
  template <class G>
  ClassBinder& Property(std::string_view name, G getter) {
    if constexpr (std::is_member_object_pointer_v<G>) {
      SetProperty(name, FieldGetter(getter), FieldSetter(getter));
    } else {
      SetProperty(name, MakeCallable(std::move(getter)), nullptr);
    }
    return *this;
  }

  // The setter takes the object and the new value.
  template <class G, class S>
  ClassBinder& Property(std::string_view name, G getter, S setter) {
    SetProperty(name, MakeCallable(std::move(getter)), MakeCallable(std::move(setter)));
    return *this;
  }

  template <class G>
  ClassBinder& StaticProperty(std::string_view name, G getter) {
    SetStaticProperty(name, MakeCallable(std::move(getter)), nullptr);
    return *this;
  }

  template <class G, class S>
  ClassBinder& StaticProperty(std::string_view name, G getter, S setter) {
    SetStaticProperty(name, MakeCallable(std::move(getter)), MakeCallable(std::move(setter)));
    return *this;
  }

  // A Lua metamethod ("__add", "__mul", "__eq", "__tostring", ...) taking the operands.
  template <class F>
  ClassBinder& Metamethod(std::string_view event, F function) {
    AddMetamethod(event, MakeCallable(std::move(function)));
    return *this;
  }

 private:
  template <class M, class C>
  static std::unique_ptr<Callable> FieldGetter(M C::*field) {
    return MakeCallable([field](const T& self) -> M { return self.*field; });
  }
  template <class M, class C>
  static std::unique_ptr<Callable> FieldSetter(M C::*field) {
    return MakeCallable([field](T& self, const M& value) { self.*field = value; });
  }
};

}  // namespace engine::lua
