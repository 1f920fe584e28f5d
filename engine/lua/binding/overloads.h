#pragma once

#include <functional>
#include <lua.hpp>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/lua/binding/function_traits.h"
#include "engine/lua/binding/stack.h"

namespace engine::lua {

// One C++ function bound to Lua. Its parameters are read from stack index 1 on, by explicit
// position, so a nil in the middle reaches the C++ side as an empty optional or null pointer.
class Callable {
 public:
  virtual ~Callable() = default;
  // Runs on the arguments at 1..N (more are ignored); returns the number of results pushed.
  virtual int Invoke(lua_State* L) const = 0;
  // Whether `nargs` arguments fit the parameter count (trailing optionals may be missing) and
  // each converts.
  virtual bool Accepts(lua_State* L, int nargs) const = 0;
  // Whether index 1 converts to the first parameter (the object of a method).
  virtual bool AcceptsSelf(lua_State* L) const = 0;
  virtual std::string SelfTypeName(lua_State* L) const = 0;
};

// A std::tuple result crosses as that many Lua results (Lua's answer to out-parameters).
template <class T>
constexpr bool kIsResultTuple = false;
template <class... T>
constexpr bool kIsResultTuple<std::tuple<T...>> = true;

template <class... T>
int PushResults(lua_State* L, const std::tuple<T...>& results) {
  std::apply([L](const T&... each) { (Push<const T&>(L, each), ...); }, results);
  return static_cast<int>(sizeof...(T));
}

template <class F, class R, class... A>
class BoundFunction final : public Callable {
 public:
  explicit BoundFunction(F function) : function_(std::move(function)) {}

  int Invoke(lua_State* L) const override { return Apply(L, std::index_sequence_for<A...>{}); }

  bool Accepts(lua_State* L, int nargs) const override {
    if (nargs < kRequired || nargs > static_cast<int>(sizeof...(A))) return false;
    return AcceptsAll(L, std::index_sequence_for<A...>{});
  }

  bool AcceptsSelf(lua_State* L) const override {
    if constexpr (sizeof...(A) == 0) {
      return false;
    } else {
      return Is<std::tuple_element_t<0, std::tuple<A...>>>(L, 1);
    }
  }

  std::string SelfTypeName(lua_State* L) const override {
    if constexpr (sizeof...(A) == 0) {
      return "object";
    } else {
      using Self = std::remove_cvref_t<
          std::remove_pointer_t<std::remove_cvref_t<std::tuple_element_t<0, std::tuple<A...>>>>>;
      return ClassNameOf(L, typeid(Self));
    }
  }

 private:
  // The parameter count less the trailing optionals.
  static constexpr int kRequired = [] {
    constexpr bool optional[] = {kIsOptional<std::remove_cvref_t<A>>..., false};
    int required = static_cast<int>(sizeof...(A));
    while (required > 0 && optional[required - 1]) --required;
    return required;
  }();

  template <std::size_t... I>
  int Apply([[maybe_unused]] lua_State* L, std::index_sequence<I...>) const {
    std::tuple<ArgHolder<A>...> args{Check<A>(L, static_cast<int>(I) + 1)...};
    if constexpr (std::is_void_v<R>) {
      std::apply(function_, std::move(args));
      return 0;
    } else if constexpr (kIsResultTuple<std::remove_cvref_t<R>>) {
      return PushResults(L, std::apply(function_, std::move(args)));
    } else {
      Push<R>(L, std::apply(function_, std::move(args)));
      return 1;
    }
  }

  template <std::size_t... I>
  bool AcceptsAll([[maybe_unused]] lua_State* L, std::index_sequence<I...>) const {
    return (Is<A>(L, static_cast<int>(I) + 1) && ...);
  }

  F function_;
};

template <class F, class R, class Params>
struct BoundFunctionFor;
template <class F, class R, class... A>
struct BoundFunctionFor<F, R, std::tuple<A...>> {
  using Type = BoundFunction<F, R, A...>;
};

// A function pointer, member function pointer, lambda or std::function, bound.
template <class F>
std::unique_ptr<Callable> MakeCallable(F function) {
  using S = Signature<F>;
  using Bound = typename BoundFunctionFor<F, typename S::Result, typename S::Params>::Type;
  return std::make_unique<Bound>(std::move(function));
}

// The functions bound under one name. A call goes to the only one, or to the first whose
// parameter count and types accept the arguments. A C++ exception thrown by the function
// becomes a Lua error with its message.
class OverloadSet {
 public:
  // `method`: the first parameter is the object, called with ':'.
  OverloadSet(std::string name, bool method) : name_(std::move(name)), method_(method) {}

  void Add(std::unique_ptr<Callable> callable) { overloads_.push_back(std::move(callable)); }

  // The stack holds the arguments only.
  int Call(lua_State* L) const;

 private:
  const Callable* Select(lua_State* L) const;
  [[noreturn]] void RaiseBadSelf(lua_State* L, const Callable& callable) const;
  [[noreturn]] void RaiseNoOverload(lua_State* L) const;

  std::string name_;
  bool method_;
  std::vector<std::unique_ptr<Callable>> overloads_;
};

// Pushes a Lua function that calls the set.
void PushOverloadSet(lua_State* L, const OverloadSet& set);

}  // namespace engine::lua
