#pragma once

#include <lua.hpp>
#include <string>
#include <utility>

#include "engine/core/expected.h"
#include "engine/lua/binding/lua_error.h"
#include "engine/lua/binding/stack_traits.h"

namespace engine::lua {

// The lua_pcall message handler of every shell-to-Lua call: the message (or a description of a
// non-string error object), "\n", then the traceback.
int MessageHandler(lua_State* L);

// lua_pcall of the function below `nargs` arguments, under MessageHandler, which is removed
// again: only the results stay. On failure the error is popped and is the Error's message (the
// message, "\n", then the traceback: LuaError::FromHandled splits it).
Status CallLua(lua_State* L, int nargs, int nresults);

// Runs `work(L)` in protected mode under MessageHandler: a Lua error inside, or a
// std::exception, comes out as LuaError. The stack is as before afterwards.
template <class F>
void RunProtected(lua_State* L, F& work);

// Calls the function at `functionIndex` with `args`, discarding results; throws LuaError.
template <class... A>
void Call(lua_State* L, int functionIndex, A&&... args) {
  lua_pushvalue(L, functionIndex);
  (Push(L, std::forward<A>(args)), ...);
  Status called = CallLua(L, static_cast<int>(sizeof...(A)), 0);
  if (!called) throw LuaError::FromHandled(called.error().message);
}

namespace detail {

struct ProtectedWork {
  void (*run)(void* work, lua_State* L);
  void* work;
};
void RunProtected(lua_State* L, const ProtectedWork& work);

}  // namespace detail

template <class F>
void RunProtected(lua_State* L, F& work) {
  detail::RunProtected(L, {[](void* w, lua_State* state) { (*static_cast<F*>(w))(state); },
                           static_cast<void*>(&work)});
}

}  // namespace engine::lua
