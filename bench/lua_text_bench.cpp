// Parse and write of a 1 MB Lua-table text, side by side with Lua 5.4's own `load` of the same
// text as a constructor and with rapidjson parsing the same data as JSON.
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <lua.hpp>

#include "bench/alternating.h"
#include "bench/bench_folder.h"
#include "engine/core/json.h"
#include "engine/core/world.h"
#include "shell/foundation/lua_text_reader.h"
#include "shell/foundation/lua_text_table.h"

namespace {

namespace fs = std::filesystem;
using Common::Utils::LuaTextTable;

struct Fixture {
  std::shared_ptr<LuaTextTable> table = std::make_shared<LuaTextTable>();
  // As the Ex writer lays it out and a file read hands it to the parser: decoded, its
  // byte-order mark skipped.
  std::string luaText;
  std::string luaChunk;  // the same as "return {...}"
  std::string json;
  fs::path folder;
};

// About 1 MB: 300 sub-tables of 120 fields, a mix of integers, booleans and texts.
const Fixture& Data() {
  static const Fixture fixture = [] {
    Fixture f;
    static const bench::BenchFolder run("text");
    f.folder = run.Path();
    engine::Json json = engine::Json::object();
    for (int group = 0; group < 300; ++group) {
      auto sub = std::make_shared<LuaTextTable>();
      engine::Json& jsonSub = json["group_" + std::to_string(group)];
      for (int field = 0; field < 120; ++field) {
        std::string key = "field_" + std::to_string(field);
        std::string value = field % 3 == 0   ? std::to_string(group * 1000 + field)
                            : field % 3 == 1 ? (field % 2 ? "true" : "false")
                                             : "text value " + std::to_string(field);
        sub->SetField(key, value);
        jsonSub[key] = value;
      }
      f.table->Item("group_" + std::to_string(group), sub);
    }
    f.table->WriteToFileEx(f.folder / "table.txt", "Cfg");
    f.luaText = *Common::Utils::LuaTextReader::ReadAllText(f.folder / "table.txt");
    std::string body = f.luaText.substr(f.luaText.find('{'));
    f.luaChunk = "return " + body;
    f.json = json.dump();
    return f;
  }();
  return fixture;
}

void BM_LuaTextTableParse(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) benchmark::DoNotOptimize(LuaTextTable::ParseFromStringEx(f.luaText));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.luaText.size()));
}
BENCHMARK(BM_LuaTextTableParse)->Unit(benchmark::kMillisecond);

void BM_LuaLoadOfTheSameText(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) {
    lua_State* L = luaL_newstate();
    if (luaL_loadbuffer(L, f.luaChunk.data(), f.luaChunk.size(), "table") != LUA_OK ||
        lua_pcall(L, 0, 1, 0) != LUA_OK) {
      state.SkipWithError(lua_tostring(L, -1));
    }
    lua_close(L);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.luaChunk.size()));
}
BENCHMARK(BM_LuaLoadOfTheSameText)->Unit(benchmark::kMillisecond);

void RapidJsonParse(benchmark::State& state, const std::string& json) {
  rapidjson::Document document;
  document.Parse(json.data(), json.size());
  if (document.HasParseError()) state.SkipWithError("the JSON did not parse");
  benchmark::DoNotOptimize(document);
}

void BM_RapidJsonParseOfTheSameData(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) RapidJsonParse(state, f.json);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * f.json.size()));
}
BENCHMARK(BM_RapidJsonParseOfTheSameData)->Unit(benchmark::kMillisecond);

// The parse and rapidjson's, one of each in turn, with their ratio in processor time.
void BM_LuaTextTableParseAgainstRapidJson(benchmark::State& state) {
  const Fixture& f = Data();
  bench::TimeAlternating<bench::ThreadCpuClock>(
      state, 1, "parse",
      [&f] { benchmark::DoNotOptimize(LuaTextTable::ParseFromStringEx(f.luaText)); }, "rapidjson",
      [&] { RapidJsonParse(state, f.json); });
}
BENCHMARK(BM_LuaTextTableParseAgainstRapidJson)->Unit(benchmark::kMillisecond);

void BM_LuaTextTableWrite(benchmark::State& state) {
  const Fixture& f = Data();
  for (auto _ : state) f.table->WriteToFileEx(f.folder / "written.txt", "Cfg");
}
BENCHMARK(BM_LuaTextTableWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  engine::World world;  // the text helpers log to the current World
  world.GetLog().SetEnabled(false);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
