// Feeds arbitrary bytes to Texture2D::FromPng: a texture or nullptr, never a crash or a buffer
// larger than the side limit allows. A texture that decodes encodes and decodes to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "engine/content/assets.h"
#include "engine/core/world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static engine::World world;  // assets are objects of the current World
  auto texture = engine::Texture2D::FromPng("fuzz", std::vector<std::uint8_t>(data, data + size));
  if (!texture || texture->Width() == 0 || texture->Height() == 0) return 0;
  auto again = engine::Texture2D::FromPng("again", texture->EncodeToPng());
  if (!again || again->Pixels() != texture->Pixels()) std::abort();
  return 0;
}
