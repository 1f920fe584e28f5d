// The resource queue against its natural peer, in one run: 10,000 requests through ResManager
// (records, referrer, queue, pump of 100 a frame, delivery, unload) against the content catalog's
// own loads of the same keys (load, completion, release). The difference per request is the
// manager's overhead.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/bench_folder.h"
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

void BM_ResManagerRequests(benchmark::State& state) {
  for (auto _ : state) {
    CatalogWorld world(state);
    ResManager& manager = ResManager::Instance();
    const Common::Utils::Referrer referrer(std::string("bench"));
    int delivered = 0;
    for (const std::string& key : Keys()) {
      manager.LuaAPI_ALoadSync(key, referrer,
                               [&delivered](const engine::AsyncOperationHandle&) { ++delivered; });
    }
    for (int frame = 0; frame < kFrameLimit && delivered < kRequests; ++frame) {
      manager.OnUpdate();
      world.World().Step();
    }
    if (delivered != kRequests) state.SkipWithError("not every request was delivered");
    manager.AUnload(referrer);
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_ResManagerRequests)->Unit(benchmark::kMillisecond);

void BM_CatalogLoadsOfTheSameKeys(benchmark::State& state) {
  for (auto _ : state) {
    CatalogWorld world(state);
    auto& catalog = world.World().Service<engine::ContentCatalog>();
    std::vector<engine::AsyncOperationHandle> handles;
    handles.reserve(kRequests);
    int delivered = 0;
    for (const std::string& key : Keys()) {
      handles.push_back(catalog.LoadAssetAsync(key));
      handles.back().Completed([&delivered](const engine::AsyncOperationHandle&) { ++delivered; });
    }
    for (int frame = 0; frame < kFrameLimit && delivered < kRequests; ++frame) {
      world.World().Step();
    }
    if (delivered != kRequests) state.SkipWithError("not every load completed");
    for (const engine::AsyncOperationHandle& handle : handles) catalog.Release(handle);
  }
  state.SetItemsProcessed(state.iterations() * kRequests);
}
BENCHMARK(BM_CatalogLoadsOfTheSameKeys)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
