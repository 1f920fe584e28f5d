// Feeds arbitrary text as pack.json to ReadPackRules and files a few asset keys, and every
// pattern taken as a path, by the rules it accepts: each refusal is an Error, and matching ends
// in time whatever the patterns.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "engine/content/pack/pack_rules.h"
#include "testing/test_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static testing::TestWorld world;
  static const std::filesystem::path file = world.Root() / "pack.json";
  std::ofstream(file, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  auto rules = tarnwick::pack::ReadPackRules(file);
  if (!rules) return 0;
  std::vector<std::string> keys = {"Assets/UI/Login/Main.prefab", "Assets/Scripts/Main.txt",
                                   "Assets/icon.png", "Assets/a/b/c/d/e/f/g/h/i/j/k/l/m/n.txt"};
  for (const auto& rule : rules->bundles) {
    for (const std::string& pattern : rule.include) keys.push_back("Assets/" + pattern);
  }
  for (const std::string& key : keys) (void)tarnwick::pack::BundleOf(key, rules->bundles);
  return 0;
}
