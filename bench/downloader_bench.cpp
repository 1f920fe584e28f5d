#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "bench/alternating.h"
#include "bench/median.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/world.h"
#include "shell/content/downloader.h"
#include "shell/foundation/game_define.h"
#include "testing/local_http_server.h"

namespace {

namespace fs = std::filesystem;
using Common::Utils::Downloader;
using Common::Utils::DownloadItem;

constexpr int kFileCount = 200;
constexpr std::size_t kFileSize = 1 << 20;

std::string FileName(int index) { return "file_" + std::to_string(index) + ".bundle"; }

// A folder of this run's own, so that runs at the same time keep apart.
fs::path MakeRunFolder() {
  std::string pattern = (fs::temp_directory_path() / "tarnwick-downloader-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a folder like " + pattern);
  return pattern;
}

// One content server and one World for the whole run; both peers fetch the same 200 files.
struct Fixture {
  Fixture() : root(MakeRunFolder()) {
    world.GetPaths().persistentDataPath = (root / "persistent").string();
    engine::World::Scope scope(world);
    world.Service<engine::ContentCatalog>().SetCacheFolderName("DownloadCache");
    Game::GameDefine::SetASSETS_CDN_URL(server.Url("/cdn"));
    auto body = std::make_shared<const std::string>(kFileSize, 'x');
    crc = engine::Crc32(std::vector<std::uint8_t>(body->begin(), body->end()));
    for (int i = 0; i < kFileCount; ++i) {
      server.Get("/cdn/" + FileName(i), [body](const auto&, auto& response) {
        response.set_content(*body, "application/octet-stream");
      });
    }
  }
  ~Fixture() { fs::remove_all(root); }

  fs::path root;
  testing::LocalHttpServer server;
  engine::World world;
  std::uint32_t crc = 0;
};

Fixture& BenchFixture() {
  static Fixture fixture;
  return fixture;
}

std::string Hash(int index) {
  std::string digits = std::to_string(index);
  return std::string(32 - digits.size(), '0') + digits;
}

std::int64_t BytesPerIteration() { return static_cast<std::int64_t>(kFileCount * kFileSize); }

// A client frame of 60 frames a second.
constexpr std::chrono::microseconds kPacedFrame(16667);

// A fresh folder and an empty record, so that every file is fetched, verified and recorded.
std::vector<std::shared_ptr<DownloadItem>> FreshItems(Fixture& fixture) {
  fs::remove_all(fixture.root / "persistent");
  Downloader::CachedList().clear();
  std::vector<std::shared_ptr<DownloadItem>> items;
  for (int i = 0; i < kFileCount; ++i) {
    items.push_back(std::make_shared<DownloadItem>(fixture.server.Url("/cdn/" + FileName(i)), "",
                                                   Hash(i), fixture.crc, kFileSize));
  }
  return items;
}

// Unpaced, the World is stepped as fast as the frame loop allows; paced, each frame is padded to
// kPacedFrame as a real client's is. False when a download failed.
bool FetchAll(Fixture& fixture, const std::vector<std::shared_ptr<DownloadItem>>& items,
              bool paced) {
  Common::Utils::DownloadResult result = Downloader::CreateDownload(items);
  while (!result.IsDone()) {
    const auto frameEnd = std::chrono::steady_clock::now() + kPacedFrame;
    fixture.world.Step();
    if (paced) std::this_thread::sleep_until(frameEnd);
  }
  return result.IsSuccess();
}

// The same files with curl's own parallel transfers, five at a time, into a fresh folder.
struct CurlRun {
  explicit CurlRun(Fixture& fixture) : folder(fixture.root / "curl") {
    command =
        "curl --silent --show-error --no-progress-meter --fail --parallel --parallel-max 5 "
        "--remote-name-all --output-dir '" +
        folder.string() + "'";
    for (int i = 0; i < kFileCount; ++i) {
      command += " " + fixture.server.Url("/cdn/" + FileName(i));
    }
  }
  void Prepare() const {
    fs::remove_all(folder);
    fs::create_directories(folder);
  }
  bool Run() const { return std::system(command.c_str()) == 0; }

  fs::path folder;
  std::string command;
};

void Fetch(benchmark::State& state, bool paced) {
  Fixture& fixture = BenchFixture();
  engine::World::Scope scope(fixture.world);
  for (auto _ : state) {
    state.PauseTiming();
    const std::vector<std::shared_ptr<DownloadItem>> items = FreshItems(fixture);
    state.ResumeTiming();
    if (!FetchAll(fixture, items, paced)) state.SkipWithError("a download failed");
  }
  state.SetBytesProcessed(state.iterations() * BytesPerIteration());
}

void BM_DownloaderFetch200Files(benchmark::State& state) { Fetch(state, false); }
BENCHMARK(BM_DownloaderFetch200Files)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

void BM_DownloaderFetch200FilesPaced(benchmark::State& state) { Fetch(state, true); }
BENCHMARK(BM_DownloaderFetch200FilesPaced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3.0);

void BM_CurlParallel200Files(benchmark::State& state) {
  const CurlRun curl(BenchFixture());
  for (auto _ : state) {
    state.PauseTiming();
    curl.Prepare();
    state.ResumeTiming();
    if (!curl.Run()) state.SkipWithError("curl failed");
  }
  state.SetBytesProcessed(state.iterations() * BytesPerIteration());
}
BENCHMARK(BM_CurlParallel200Files)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// The downloader (paced when the argument is 1) and curl in turn, so that a change in the
// machine's load falls on both alike. Counters: each side's median run in milliseconds of wall
// time, and the downloader's throughput as a share of curl's.
void BM_DownloaderAgainstCurl(benchmark::State& state) {
  Fixture& fixture = BenchFixture();
  engine::World::Scope scope(fixture.world);
  const bool paced = state.range(0) != 0;
  const CurlRun curl(fixture);
  std::vector<double> downloader;
  std::vector<double> peer;
  for (auto _ : state) {
    const std::vector<std::shared_ptr<DownloadItem>> items = FreshItems(fixture);
    downloader.push_back(bench::WallMilliseconds([&] {
      if (!FetchAll(fixture, items, paced)) state.SkipWithError("a download failed");
    }));
    curl.Prepare();
    // curl flushes nothing: what it leaves for the disk must not land in the downloader's turn.
    ::sync();
    peer.push_back(bench::WallMilliseconds([&] {
      if (!curl.Run()) state.SkipWithError("curl failed");
    }));
    ::sync();
  }
  const double downloaderMs = bench::Median(std::move(downloader));
  const double curlMs = bench::Median(std::move(peer));
  state.counters["downloader_ms"] = downloaderMs;
  state.counters["curl_ms"] = curlMs;
  state.counters["share_of_curl"] = curlMs / downloaderMs;
}
BENCHMARK(BM_DownloaderAgainstCurl)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(7);

}  // namespace

BENCHMARK_MAIN();
