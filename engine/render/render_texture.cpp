/*
 * Keeps the pixels of render textures in memory, lends textures from a pool and copies pixels from
 * the active one into an ordinary texture. The pool and the active texture belong to the current
 * World, so a texture must be released under the World that lent it. A temporary moves between the
 * released and lent lists, and ReadPixels needs SetActive to have chosen its source first.
 */
#include "engine/render/render_texture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/content/assets.h"
#include "engine/core/world.h"

namespace engine {

namespace {

struct RenderTextureState {
  // These shared pointers keep a lent texture alive even when its borrower drops it without
  // releasing it.
  std::vector<std::shared_ptr<RenderTexture>> lent;
  std::vector<std::shared_ptr<RenderTexture>> released;
  std::shared_ptr<RenderTexture> active;
};

RenderTextureState& State() { return World::Current().Service<RenderTextureState>(); }

}  // namespace

RenderTexture::RenderTexture(int width, int height, int depth)
    : Asset(""), width_(width), height_(height), depth_(depth) {
  // Checked before the resize, where a negative size cast to an unsigned type would become huge.
  if (width < 0 || height < 0) {
    throw std::invalid_argument("A render texture's size cannot be negative");
  }
  // Four bytes a pixel, all starting at zero. The casts come before the product so that it is not
  // computed in int.
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
}

Color32 RenderTexture::GetPixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the render texture");
  }
  // Rows follow one another without padding: in a texture 3 wide, pixel (2, 1) starts at byte (1 *
  // 3 + 2) * 4 = 20.
  const std::uint8_t* p =
      pixels_.data() + (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
                        static_cast<std::size_t>(x)) *
                           4;
  return {p[0], p[1], p[2], p[3]};
}

void RenderTexture::Clear(Color32 colour) {
  for (std::size_t at = 0; at < pixels_.size(); at += 4) {
    pixels_[at] = colour.r;
    pixels_[at + 1] = colour.g;
    pixels_[at + 2] = colour.b;
    pixels_[at + 3] = colour.a;
  }
}

std::shared_ptr<RenderTexture> RenderTexture::GetTemporary(int width, int height, int depth) {
  auto& state = State();
  const auto fits = [&](const std::shared_ptr<RenderTexture>& texture) {
    return texture->width_ == width && texture->height_ == height && texture->depth_ == depth;
  };
  std::shared_ptr<RenderTexture> texture;
  if (auto found = std::find_if(state.released.begin(), state.released.end(), fits);
      found != state.released.end()) {
    // A reused texture still has the pixels of its last use, while a new one is zeroed. The move
    // leaves a null entry, which the next line removes before another search can dereference it.
    texture = std::move(*found);
    state.released.erase(found);
  } else {
    texture = std::make_shared<RenderTexture>(width, height, depth);
  }
  state.lent.push_back(texture);
  return texture;
}

void RenderTexture::ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture) {
  auto& state = State();
  // Matches the same object, not one of equal size.
  const auto found = std::find(state.lent.begin(), state.lent.end(), texture);
  if (found == state.lent.end()) return;  // not lent, or given back already
  state.released.push_back(std::move(*found));
  state.lent.erase(found);
}

const std::shared_ptr<RenderTexture>& RenderTexture::Active() { return State().active; }

void RenderTexture::SetActive(std::shared_ptr<RenderTexture> texture) {
  State().active = std::move(texture);
}

Status ReadPixels(Texture2D& into, const Rect& source, int destX, int destY) {
  const auto& from = RenderTexture::Active();
  if (!from) return Failure("ReadPixels needs an active render texture");
  // Rounds to the nearest pixel, with halves away from zero, so 1.5 becomes 2.
  const int x0 = static_cast<int>(std::lround(source.x));
  const int y0 = static_cast<int>(std::lround(source.y));
  const int width = static_cast<int>(std::lround(source.width));
  const int height = static_cast<int>(std::lround(source.height));
  // Everything is checked before the first write, so a refused read changes nothing. Reading 2
  // pixels from x = 3 of a texture 4 wide reaches 5 and is refused.
  if (x0 < 0 || y0 < 0 || width < 0 || height < 0 || x0 + width > from->Width() ||
      y0 + height > from->Height() || destX < 0 || destY < 0 || destX + width > into.Width() ||
      destY + height > into.Height()) {
    return Failure("ReadPixels was asked to read or write outside a texture");
  }
  for (int y = 0; y < height; ++y) {
    // Going through SetPixel leaves it to the destination to store the colour in its own format.
    for (int x = 0; x < width; ++x)
      into.SetPixel(destX + x, destY + y, from->GetPixel(x0 + x, y0 + y));
  }
  return {};
}

}  // namespace engine
