#include <benchmark/benchmark.h>

#include <cstring>
#include <lua.hpp>
#include <new>

#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/stack.h"
#include "engine/math/vector.h"

namespace {

constexpr int kOperationsPerCall = 1000;

// Each loop runs in Lua, so the measured work is the crossing itself, not the C++ call into Lua.
const char* const kPropertyLoop =
    "local v, n = ... local s = 0 for i = 1, n do s = s + v.x end return s";
const char* const kStaticLoop =
    "local V, a, b, n = ... local s = 0 for i = 1, n do s = s + V.Dot(a, b) end return s";

// A hand-written userdata of the same vector: one metatable, one __index, no binding layer.
const char* const kHandName = "HandVector3";

int HandIndex(lua_State* L) {
  auto* v = static_cast<engine::Vector3*>(luaL_checkudata(L, 1, kHandName));
  const char* key = luaL_checkstring(L, 2);
  if (std::strcmp(key, "x") != 0) return 0;
  lua_pushnumber(L, v->x);
  return 1;
}

int HandDot(lua_State* L) {
  auto* a = static_cast<engine::Vector3*>(luaL_checkudata(L, 1, kHandName));
  auto* b = static_cast<engine::Vector3*>(luaL_checkudata(L, 2, kHandName));
  lua_pushnumber(L, engine::Vector3::Dot(*a, *b));
  return 1;
}

void PushHandVector(lua_State* L, engine::Vector3 value) {
  new (lua_newuserdatauv(L, sizeof(engine::Vector3), 0)) engine::Vector3(value);
  if (luaL_newmetatable(L, kHandName)) {
    lua_pushcfunction(L, HandIndex);
    lua_setfield(L, -2, "__index");
  }
  lua_setmetatable(L, -2);
}

void PushHandClass(lua_State* L) {
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, HandDot);
  lua_setfield(L, -2, "Dot");
}

void PushBoundClass(lua_State* L) {
  lua_getglobal(L, "Shell");
  lua_getfield(L, -1, "Engine");
  lua_getfield(L, -1, "Vector3");
  lua_replace(L, -3);
  lua_pop(L, 1);
}

// Runs `loop` once per iteration; `pushArguments` pushes all but the count.
template <class PushArguments>
void RunLoop(benchmark::State& state, const char* loop, PushArguments pushArguments) {
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  engine::lua::LuaBindings bindings;
  engine::lua::AddEngineLuaBindings(bindings);
  bindings.BindAll(L);
  luaL_loadstring(L, loop);
  int function = lua_gettop(L);
  for (auto _ : state) {
    lua_pushvalue(L, function);
    int arguments = pushArguments(L);
    lua_pushinteger(L, kOperationsPerCall);
    lua_call(L, arguments + 1, 1);
    benchmark::DoNotOptimize(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
  state.SetItemsProcessed(state.iterations() * kOperationsPerCall);
  lua_close(L);
}

void BM_BoundPropertyRead(benchmark::State& state) {
  RunLoop(state, kPropertyLoop, [](lua_State* L) {
    engine::lua::Push(L, engine::Vector3(1, 2, 3));
    return 1;
  });
}
BENCHMARK(BM_BoundPropertyRead);

void BM_HandWrittenPropertyRead(benchmark::State& state) {
  RunLoop(state, kPropertyLoop, [](lua_State* L) {
    PushHandVector(L, {1, 2, 3});
    return 1;
  });
}
BENCHMARK(BM_HandWrittenPropertyRead);

void BM_BoundStaticCall(benchmark::State& state) {
  RunLoop(state, kStaticLoop, [](lua_State* L) {
    PushBoundClass(L);
    engine::lua::Push(L, engine::Vector3(1, 2, 3));
    engine::lua::Push(L, engine::Vector3(4, 5, 6));
    return 3;
  });
}
BENCHMARK(BM_BoundStaticCall);

void BM_HandWrittenStaticCall(benchmark::State& state) {
  RunLoop(state, kStaticLoop, [](lua_State* L) {
    PushHandClass(L);
    PushHandVector(L, {1, 2, 3});
    PushHandVector(L, {4, 5, 6});
    return 3;
  });
}
BENCHMARK(BM_HandWrittenStaticCall);

}  // namespace

BENCHMARK_MAIN();
