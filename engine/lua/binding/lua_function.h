#pragma once

#include <exception>
#include <functional>
#include <lua.hpp>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "engine/lua/binding/binding_state.h"
#include "engine/lua/binding/protected_call.h"
#include "engine/lua/binding/registry_reference.h"
#include "engine/lua/binding/stack_traits.h"

namespace engine::lua {

// A Lua function held from C++ through a registry reference. Copies share the reference, which
// is released when the last copy goes. Once the state has closed, calls do nothing (returning a
// default result) and dropping releases nothing.
class LuaFunction {
 public:
  LuaFunction() = default;
  // References the function at `index`; runs on the state's main thread.
  LuaFunction(lua_State* L, int index);

  bool StateAlive() const { return reference_ && reference_->StateAlive(); }
  // Expires when the function's state closes (empty for an unset function).
  std::weak_ptr<const void> StateToken() const {
    return reference_ ? reference_->Lifetime().Token() : std::weak_ptr<const void>();
  }

  // Calls with `args` pushed by Push and converts the result with Check. A Lua error, or a result
  // that does not convert, throws LuaError.
  template <class R, class... A>
  R Call(A&&... args) const;

  // Calls with the arguments `push` leaves on the stack (it returns how many), for calls whose
  // arguments are only known at run time; results are dropped. Throws LuaError like Call. The
  // pushes run outside protected mode, sparing the hot path a second protected call: `push`
  // pushes plain values and reports trouble by a std::exception, which becomes a LuaError; it
  // must then leave the stack as it found it. Indexes are taken from the top, sparing the hot
  // path a query of it.
  template <class P>
  void CallWith(P&& push) const;

  bool IsSet() const { return reference_ != nullptr; }

 private:
  // CallWith's failures: drop what CallWith left on the stack and throw LuaError.
  [[noreturn]] static void FailPush(lua_State* L, const std::exception& error);
  [[noreturn]] static void FailCall(lua_State* L);

  std::shared_ptr<const RegistryReference> reference_;
};

template <class R, class... A>
R LuaFunction::Call(A&&... args) const {
  static_assert(!std::is_reference_v<R>, "a Lua result cannot be held by reference");
  if (!StateAlive()) return R();
  lua_State* L = reference_->State();
  std::conditional_t<std::is_void_v<R>, bool, std::optional<R>> result{};
  auto work = [&](lua_State* state) {
    reference_->Push(state);
    (Push(state, std::forward<A>(args)), ...);
    if constexpr (std::is_void_v<R>) {
      lua_call(state, static_cast<int>(sizeof...(A)), 0);
    } else {
      lua_call(state, static_cast<int>(sizeof...(A)), 1);
      result.emplace(Check<R>(state, -1));
    }
  };
  RunProtected(L, work);
  if constexpr (!std::is_void_v<R>) return std::move(*result);
}

template <class P>
void LuaFunction::CallWith(P&& push) const {
  if (!StateAlive()) return;
  lua_State* L = reference_->State();
  // The handler goes first, so nothing has to be moved below the arguments.
  lua_pushcfunction(L, MessageHandler);
  reference_->Push(L);
  int count = 0;
  try {
    if constexpr (std::is_constructible_v<bool, const P&>) {
      count = push ? push(L) : 0;
    } else {
      count = push(L);
    }
  } catch (const std::exception& error) {
    FailPush(L, error);
  }
  // Below the function and its arguments.
  if (lua_pcall(L, count, 0, -(count + 2)) != LUA_OK) FailCall(L);
  lua_pop(L, 1);
}

// A held Lua function (nil gives an unset one).
template <>
struct Stack<LuaFunction> {
  static LuaFunction Check(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {};
    luaL_checktype(L, index, LUA_TFUNCTION);
    return LuaFunction(L, index);
  }
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || lua_isfunction(L, index);
  }
};

// A std::function from a Lua function (nil gives an empty one).
template <class R, class... A>
struct Stack<std::function<R(A...)>> {
  static std::function<R(A...)> Check(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return {};
    luaL_checktype(L, index, LUA_TFUNCTION);
    return [function = LuaFunction(L, index)](A... args) -> R {
      return function.Call<R>(std::forward<A>(args)...);
    };
  }
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || lua_isfunction(L, index);
  }
};

}  // namespace engine::lua
