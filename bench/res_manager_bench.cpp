// The resource queue against its natural peer, in one run: 10,000 requests through ResManager
// (records, referrer, queue, pump of 100 a frame, delivery, unload) against the content catalog's
// own loads of the same keys (load, completion, release). The difference per request is the
// manager's overhead; BM_ResManagerAgainstCatalogLoads runs both in turn and reports it.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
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

namespace {

namespace fs = std::filesystem;
using Common::Utils::ResManager;

constexpr int kRequests = 10000;
constexpr int kFrameLimit = 1000;

const bench::BenchFolder& RunFolder() {
  static const bench::BenchFolder folder("resmanager");
  return folder;
}

std::string Key(int index) {
  return "Assets/Data/Part" + std::to_string(index % 10) + "/A" + std::to_string(index) + ".txt";
}

// kRequests small text assets in ten bundles, packed once per run.
const fs::path& Packed() {
  static const fs::path out = [] {
    const fs::path source = RunFolder().Sub("source");
    for (int i = 0; i < kRequests; ++i) {
      const fs::path file = source / Key(i);
      fs::create_directories(file.parent_path());
      std::ofstream(file) << "asset " << i << "\n";
    }
    const fs::path packed = RunFolder().Sub("packed");
    auto built = tarnwick::pack::BuildContent(source.string(), packed.string());
    if (!built) throw std::runtime_error(built.error().message);
    return packed;
  }();
  return out;
}

const std::vector<std::string>& Keys() {
  static const std::vector<std::string> keys = [] {
    std::vector<std::string> all;
    for (int i = 0; i < kRequests; ++i) all.push_back(Key(i));
    return all;
  }();
  return keys;
}

// A World whose catalog has initialised, made and dropped outside the timing.
class CatalogWorld {
 public:
  explicit CatalogWorld(benchmark::State& state) : state_(state) {
    state_.PauseTiming();
    world_.emplace();
    world_->GetPaths().streamingAssetsPath = (Packed() / "app").string();
    world_->GetPaths().persistentDataPath = RunFolder().Sub("data").string();
    engine::AsyncOperationHandle init = world_->Service<engine::ContentCatalog>().InitializeAsync();
    for (int frame = 0; frame < kFrameLimit && !init.IsDone(); ++frame) world_->Step();
    if (!init.IsDone()) state_.SkipWithError("the catalog did not initialise");
    state_.ResumeTiming();
  }
  ~CatalogWorld() {
    state_.PauseTiming();
    world_.reset();
    state_.ResumeTiming();
  }

  engine::World& World() { return *world_; }

 private:
  benchmark::State& state_;
  std::optional<engine::World> world_;
};

// The 10,000 requests through the manager, pumped and stepped until every one is delivered,
// then the referrer's unload. False when not every request was delivered.
bool RequestThroughTheManager(engine::World& world) {
  ResManager& manager = ResManager::Instance();
  const Common::Utils::Referrer referrer(std::string("bench"));
  int delivered = 0;
  for (const std::string& key : Keys()) {
    manager.LuaAPI_ALoadSync(key, referrer,
                             [&delivered](const engine::AsyncOperationHandle&) { ++delivered; });
  }
  for (int frame = 0; frame < kFrameLimit && delivered < kRequests; ++frame) {
    manager.OnUpdate();
    world.Step();
  }
  manager.AUnload(referrer);
  return delivered == kRequests;
}

// The catalog's own loads of the same keys, stepped until every one has completed, then
// released. False when not every load completed.
bool LoadFromTheCatalog(engine::World& world) {
  auto& catalog = world.Service<engine::ContentCatalog>();
  std::vector<engine::AsyncOperationHandle> handles;
  handles.reserve(kRequests);
  int delivered = 0;
  for (const std::string& key : Keys()) {
    handles.push_back(catalog.LoadAssetAsync(key));
    handles.back().Completed([&delivered](const engine::AsyncOperationHandle&) { ++delivered; });
  }
  for (int frame = 0; frame < kFrameLimit && delivered < kRequests; ++frame) world.Step();
  for (const engine::AsyncOperationHandle& handle : handles) catalog.Release(handle);
  return delivered == kRequests;
}

void BM_ResManagerRequests(benchmark::State& state) {
  for (auto _ : state) {
    CatalogWorld world(state);
    if (!RequestThroughTheManager(world.World())) {
      state.SkipWithError("not every request was delivered");
    }
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_ResManagerRequests)->Unit(benchmark::kMillisecond);

void BM_CatalogLoadsOfTheSameKeys(benchmark::State& state) {
  for (auto _ : state) {
    CatalogWorld world(state);
    if (!LoadFromTheCatalog(world.World())) state.SkipWithError("not every load completed");
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CatalogLoadsOfTheSameKeys)->Unit(benchmark::kMillisecond);

// The two above in turn, each in a World of its own, so that a change in the machine's load
// falls on both alike. Counters: each side's median run in milliseconds of processor time, and
// the manager's overhead per request in microseconds (the difference of the medians).
void BM_ResManagerAgainstCatalogLoads(benchmark::State& state) {
  auto timed = [&state](bool (*side)(engine::World&), std::vector<double>& into) {
    CatalogWorld world(state);
    // Processor time: unlike the wall clock, it does not count what other processes take.
    into.push_back(bench::ProcessorMilliseconds([&] {
      if (!side(world.World())) state.SkipWithError("a side did not finish");
    }));
  };
  std::vector<double> manager;
  std::vector<double> catalog;
  for (auto _ : state) {
    timed(&RequestThroughTheManager, manager);
    timed(&LoadFromTheCatalog, catalog);
  }
  const double managerMs = bench::Median(manager);
  const double catalogMs = bench::Median(catalog);
  state.counters["manager_ms"] = managerMs;
  state.counters["catalog_ms"] = catalogMs;
  state.counters["overhead_us"] = (managerMs - catalogMs) * 1000.0 / kRequests;
}
BENCHMARK(BM_ResManagerAgainstCatalogLoads)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
