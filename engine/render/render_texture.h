#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/asset.h"
#include "engine/core/expected.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"

namespace engine {

class Texture2D;

// A texture cameras render into. Its pixels are kept like a Texture2D's: RGBA8, rows from the
// bottom up. Rendering clears it to the camera's background colour (nothing else is drawn).
class RenderTexture : public Asset {
  ENGINE_ASSET(RenderTexture)

  // Throws std::invalid_argument for a negative size.
  RenderTexture(int width, int height, int depth);

  int Width() const { return width_; }
  int Height() const { return height_; }
  // Bits of the depth buffer (0: none).
  int Depth() const { return depth_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }
  // Throws std::out_of_range outside the texture.
  Color32 GetPixel(int x, int y) const;
  void Clear(Color32 colour);

  // A texture of that size and depth from the current World's pool (a released one when there
  // is one), until ReleaseTemporary gives it back.
  static std::shared_ptr<RenderTexture> GetTemporary(int width, int height, int depth = 0);
  static void ReleaseTemporary(const std::shared_ptr<RenderTexture>& texture);

  // The current World's texture that reads come from; null for the screen.
  static const std::shared_ptr<RenderTexture>& Active();
  static void SetActive(std::shared_ptr<RenderTexture> texture);

 private:
  int width_;
  int height_;
  int depth_;
  std::vector<std::uint8_t> pixels_;
};

// Copies the `source` rectangle (pixels, from the bottom left) of the active render texture into
// `into` with its bottom-left corner at (destX, destY). Fails, copying nothing, without an
// active render texture (the headless screen has no pixels) or when either rectangle reaches
// outside its texture.
Status ReadPixels(Texture2D& into, const Rect& source, int destX, int destY);

}  // namespace engine
