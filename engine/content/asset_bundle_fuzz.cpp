// Feeds arbitrary bytes to AssetBundle::LoadFromMemory and loads every asset of a bundle that
// opens: hostile archives, indexes, PNGs and JSON must be refused, never crash.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/core/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::World world;
  static const bool quiet = [] {
    world.GetLog().SetEnabled(false);
    return true;
  }();
  (void)quiet;
  auto bundle = engine::AssetBundle::LoadFromMemory(std::vector<std::uint8_t>(data, data + size));
  if (bundle) {
    for (const auto& name : (*bundle)->GetAllAssetNames()) (*bundle)->LoadAsset(name);
  }
  return 0;
}
