// Feeds arbitrary bytes to a texture's image loading: hostile PNG headers, chunks and sizes must
// be refused without touching the texture, and an image that loads must survive re-encoding.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::World world;
  static const engine::World::Scope scope(world);
  static const bool quiet = [] {
    world.GetLog().SetEnabled(false);
    return true;
  }();
  (void)quiet;
  engine::Texture2D texture("fuzz", 2, 2);
  if (!texture.LoadImage(std::vector<std::uint8_t>(data, data + size))) {
    if (texture.Width() != 2 || texture.Height() != 2) std::abort();
    return 0;
  }
  if (texture.Width() > engine::Texture2D::kMaxPngSide ||
      texture.Height() > engine::Texture2D::kMaxPngSide) {
    std::abort();
  }
  engine::Texture2D copy("copy", 0, 0);
  const auto encoded = texture.EncodeToPng();
  if (!encoded.empty() && (!copy.LoadImage(encoded) || copy.Pixels() != texture.Pixels())) {
    std::abort();
  }
  return 0;
}
