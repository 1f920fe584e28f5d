#include <benchmark/benchmark.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_writer.h"
#include "engine/core/world.h"

namespace {

constexpr const char* kScript = "Assets/Scripts/Main.txt";
constexpr const char* kScriptEntry = "assets/0";  // the first asset in name order

engine::World& BenchWorld() {
  static engine::World world;
  return world;
}

// A bundle of one text asset of `size` bytes beside a few small ones, as written by BundleWriter.
std::vector<std::uint8_t> MakeBundle(std::size_t size) {
  engine::BundleWriter writer("bench");
  std::vector<std::uint8_t> text(size);
  for (std::size_t i = 0; i < size; ++i)
    text[i] = static_cast<std::uint8_t>("local x = 1\n"[i % 12]);
  // The names are fixed and safe, so neither Add nor Write can be refused.
  std::ignore = writer.Add(kScript, "TextAsset", text);
  for (int i = 0; i < 8; ++i) {
    std::ignore =
        writer.Add("Assets/Scripts/Module" + std::to_string(i) + ".txt", "TextAsset", {'-', '-'});
  }
  const auto path = std::filesystem::temp_directory_path() / "tarnwick-bundle-bench.bundle";
  std::ignore = writer.Write(path.string());
  std::ifstream in(path, std::ios::binary);
  std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
  std::filesystem::remove(path);
  return bytes;
}

// Opening the bundle also copies the bytes (the bundle owns them), parses and checks the index
// and every entry name; that is the cost measured against plain libzip below.
void BM_AssetBundleLoadText(benchmark::State& state) {
  engine::World::Scope scope(BenchWorld());
  const auto bytes = MakeBundle(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    auto bundle = engine::AssetBundle::LoadFromMemory(bytes);
    auto text = (*bundle)->LoadAsset<engine::TextAsset>(kScript);
    benchmark::DoNotOptimize(text->Text().data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_AssetBundleLoadText)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

// The same archive read with libzip alone: open from the buffer, find the entry, read it whole.
void BM_LibzipReadText(benchmark::State& state) {
  const auto bytes = MakeBundle(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
    zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
    zip_stat_t stat;
    zip_stat(archive, kScriptEntry, 0, &stat);
    std::vector<std::uint8_t> text(stat.size);
    zip_file_t* file = zip_fopen(archive, kScriptEntry, 0);
    zip_fread(file, text.data(), text.size());
    zip_fclose(file);
    zip_discard(archive);
    zip_error_fini(&error);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LibzipReadText)->Arg(1 << 10)->Arg(1 << 16)->Arg(1 << 20);

}  // namespace

BENCHMARK_MAIN();
