// The Lua host's hot paths against their natural peers, in one run:
// - DispathcLuaEvent with four arguments against a raw lua_pcall of the same function;
// - the preload of 2,000 scripts through the resource queue against luaL_loadbuffer of the same
//   bytes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <lua.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/alternating.h"
#include "bench/bench_folder.h"
#include "bench/median.h"
#include "engine/content/content_catalog.h"
#include "engine/content/pack/content_builder.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/lua_manager.h"

namespace {

namespace fs = std::filesystem;
using Common::Utils::LuaManager;

constexpr int kScripts = 2000;

// Everything this run writes, removed when it ends.
const bench::BenchFolder& RunFolder() {
  static const bench::BenchFolder folder("luahost");
  return folder;
}

fs::path BenchFolder(const char* name) { return RunFolder().Sub(name); }

// A world whose host has an open state (an empty preload creates it) and a dispatcher.
struct HostWorld {
  HostWorld() {
    world.GetPaths().persistentDataPath = BenchFolder("data").string();
    LuaManager& host = LuaManager::Instance();
    host.StartRoutine(host.RestartLua(R"({"target":[]})", nullptr));
    host.SafeDoString("count = 0 function dispatch(name, a, b, c) count = count + 1 end");
    lua_State* L = host.LuaEnv();
    lua_getglobal(L, "dispatch");
    host.SetDispathcLuaEventFunc(engine::lua::LuaFunction(L, -1));
    lua_pop(L, 1);
  }
  engine::World world;
};

// The event both sides raise: its name and three arguments.
std::vector<LuaManager::LuaEventArgument> SpawnEvent() {
  return {std::string("FS_CMD_NETCODE_UNIT_SPAWNED"), std::int64_t{42}, 2.5, std::string("unit")};
}

// The same event as a raw lua_pcall of the same function gets it.
void RawPcall(lua_State* L, benchmark::State& state) {
  lua_getglobal(L, "dispatch");
  lua_pushstring(L, "FS_CMD_NETCODE_UNIT_SPAWNED");
  lua_pushinteger(L, 42);
  lua_pushnumber(L, 2.5);
  lua_pushstring(L, "unit");
  if (lua_pcall(L, 4, 0, 0) != LUA_OK) state.SkipWithError(lua_tostring(L, -1));
}

// Both sides find the host once, before the timing, and raise an event made once.
void BM_DispathcLuaEvent(benchmark::State& state) {
  HostWorld host;
  LuaManager& manager = LuaManager::Instance();
  const std::vector<LuaManager::LuaEventArgument> event = SpawnEvent();
  for (auto _ : state) manager.DispathcLuaEvent(event);
}
BENCHMARK(BM_DispathcLuaEvent);

void BM_RawPcallOfTheDispatcher(benchmark::State& state) {
  HostWorld host;
  lua_State* L = LuaManager::Instance().LuaEnv();
  for (auto _ : state) RawPcall(L, state);
}
BENCHMARK(BM_RawPcallOfTheDispatcher);

// The two above in alternating batches of 64, with their ratio.
void BM_DispathcLuaEventAgainstRawPcall(benchmark::State& state) {
  HostWorld host;
  LuaManager& manager = LuaManager::Instance();
  lua_State* L = manager.LuaEnv();
  const std::vector<LuaManager::LuaEventArgument> event = SpawnEvent();
  bench::TimeAlternating(
      state, 64, "dispatch", [&] { manager.DispathcLuaEvent(event); }, "raw",
      [&] { RawPcall(L, state); });
}
BENCHMARK(BM_DispathcLuaEventAgainstRawPcall);

std::string ScriptText(int index) {
  return "local M = {} function M.value() return " + std::to_string(index) + " end return M\n";
}

// Packs kScripts small scripts once per run.
const fs::path& PackedScripts() {
  static const fs::path out = [] {
    fs::path source = BenchFolder("source");
    for (int i = 0; i < kScripts; ++i) {
      fs::create_directories(source / "Assets/Scripts/Bench");
      std::ofstream(source / ("Assets/Scripts/Bench/S" + std::to_string(i) + ".txt"))
          << ScriptText(i);
    }
    std::ofstream(source / "Assets/Scripts/Main.txt") << "function Awake() end\n";
    fs::path packed = BenchFolder("packed");
    auto built = tarnwick::pack::BuildContent(source.string(), packed.string());
    if (!built) throw std::runtime_error(built.error().message);
    return packed;
  }();
  return out;
}

const std::vector<std::string>& Scripts() {
  static const std::vector<std::string> scripts = [] {
    std::vector<std::string> all;
    for (int i = 0; i < kScripts; ++i) all.push_back(ScriptText(i));
    return all;
  }();
  return scripts;
}

// A World whose catalog has initialised on the packed scripts.
void MakePreloadWorld(std::optional<engine::World>& world) {
  world.emplace();
  world->GetPaths().streamingAssetsPath = (PackedScripts() / "app").string();
  world->GetPaths().persistentDataPath = BenchFolder("data").string();
  engine::AsyncOperationHandle init = world->Service<engine::ContentCatalog>().InitializeAsync();
  for (int frame = 0; frame < 100 && !init.IsDone(); ++frame) world->Step();
}

// The preload, pumped and stepped until the host has initialised; false when it did not.
bool Preload(engine::World& world) {
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  for (int frame = 0; frame < 1000 && !host.InitCompleted(); ++frame) {
    Common::Utils::ResManager::Instance().OnUpdate();
    world.Step();
  }
  return host.InitCompleted();
}

// The peer: each script loaded with luaL_loadbuffer into a new state.
void LoadBufferEach(const std::vector<std::string>& scripts) {
  lua_State* L = luaL_newstate();
  for (const std::string& script : scripts) {
    luaL_loadbuffer(L, script.data(), script.size(), "script");
    lua_pop(L, 1);
  }
  lua_close(L);
}

// The preload alone: the World and its catalog are made before, and dropped after, the timing.
void BM_PreloadThroughTheQueue(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::optional<engine::World> world;
    MakePreloadWorld(world);
    state.ResumeTiming();
    if (!Preload(*world)) state.SkipWithError("the preload did not finish");
    state.PauseTiming();
    world.reset();
    state.ResumeTiming();
  }
}
BENCHMARK(BM_PreloadThroughTheQueue)->Unit(benchmark::kMillisecond);

void BM_LoadBufferOfTheSameScripts(benchmark::State& state) {
  const std::vector<std::string>& scripts = Scripts();
  for (auto _ : state) LoadBufferEach(scripts);
}
BENCHMARK(BM_LoadBufferOfTheSameScripts)->Unit(benchmark::kMillisecond);

// The two above in turn, so that a change in the machine's load falls on both alike. Counters:
// each side's median run in milliseconds of processor time, and their ratio.
void BM_PreloadAgainstLoadBuffer(benchmark::State& state) {
  std::vector<double> preload;
  std::vector<double> loadBuffer;
  for (auto _ : state) {
    std::optional<engine::World> world;
    MakePreloadWorld(world);
    preload.push_back(bench::ProcessorMilliseconds([&] {
      if (!Preload(*world)) state.SkipWithError("the preload did not finish");
    }));
    world.reset();
    loadBuffer.push_back(bench::ProcessorMilliseconds([] { LoadBufferEach(Scripts()); }));
  }
  const double preloadMs = bench::Median(std::move(preload));
  const double loadBufferMs = bench::Median(std::move(loadBuffer));
  state.counters["preload_ms"] = preloadMs;
  state.counters["loadbuffer_ms"] = loadBufferMs;
  state.counters["ratio"] = preloadMs / loadBufferMs;
}
BENCHMARK(BM_PreloadAgainstLoadBuffer)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
