#pragma once

#include <cstdint>
#include <vector>

namespace engine {
class Texture2D;
}

namespace testing {

// The texture's colours as a JPEG (its alpha is dropped), for fixtures of the decoder.
struct JpegOptions {
  int quality = 95;
  bool greyscale = false;
  bool progressive = false;
};
std::vector<std::uint8_t> EncodeJpeg(const engine::Texture2D& texture, JpegOptions options = {});

}  // namespace testing
