// Feeds arbitrary bytes to Texture2D::FromJpeg: a texture or nullptr, never a crash or a buffer
// larger than the side cap allows. A texture that decodes is opaque RGB within the cap.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::World world;  // assets are objects of the current World
  auto texture = engine::Texture2D::FromJpeg("fuzz", std::vector<std::uint8_t>(data, data + size));
  if (!texture) return 0;
  if (texture->Width() > engine::Texture2D::kMaxImageSide ||
      texture->Height() > engine::Texture2D::kMaxImageSide ||
      texture->Format() != engine::TextureFormat::RGB24) {
    std::abort();
  }
  const auto& pixels = texture->Pixels();
  for (std::size_t alpha = 3; alpha < pixels.size(); alpha += 4) {
    if (pixels[alpha] != 0xFF) std::abort();
  }
  return 0;
}
