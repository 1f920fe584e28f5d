// Builds a valid bundle with BundleWriter from the fuzz bytes and loads every asset from it, so
// that mutations reach the index and the asset loaders instead of stopping at the archive's CRC
// and deflate layer. The input is a list of assets split at the line "=====" (PNGs hold NULs); in
// each, the first byte picks the type, the text up to the first newline is the name, the rest are
// the asset's bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/prefab_asset.h"
#include "testing/test_world.h"

namespace {

constexpr std::string_view kSeparator = "\n=====\n";
constexpr const char* kTypes[] = {"TextAsset",   "Texture2D", "Sprite",
                                  "SpriteAtlas", "Material",  "AudioClip",
                                  "PrefabAsset", "Object",    "AssetBundleManifest"};

std::vector<std::string_view> Split(std::string_view input) {
  std::vector<std::string_view> parts;
  for (std::size_t end; (end = input.find(kSeparator)) != std::string_view::npos;
       input.remove_prefix(end + kSeparator.size())) {
    parts.push_back(input.substr(0, end));
  }
  parts.push_back(input);
  return parts;
}

void AddAsset(engine::BundleWriter& writer, std::string_view record) {
  if (record.empty()) return;
  const char* type = kTypes[static_cast<unsigned char>(record[0]) % std::size(kTypes)];
  record.remove_prefix(1);
  const std::size_t newline = record.find('\n');
  const std::string name(record.substr(0, newline));
  const std::string_view bytes =
      newline == std::string_view::npos ? std::string_view() : record.substr(newline + 1);
  (void)writer.Add(name, type, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::TestWorld world;
  static const std::string path = [] {
    engine::RegisterPrefabLoaders(world->Service<engine::AssetLoaders>());
    return (world.Root() / "fuzz.bundle").string();
  }();
  world.ClearLogs();
  engine::BundleWriter writer("fuzz");
  for (std::string_view record : Split({reinterpret_cast<const char*>(data), size})) {
    AddAsset(writer, record);
  }
  if (!writer.Write(path)) return 0;
  auto bundle = engine::AssetBundle::LoadFromFile(path);
  if (!bundle) return 0;
  for (const auto& name : (*bundle)->GetAllAssetNames()) {
    (*bundle)->LoadAsset(name);
    (*bundle)->LoadAssetWithSubAssets(name);
  }
  (*bundle)->LoadAllAssets();
  (*bundle)->Unload(true);
  return 0;
}
