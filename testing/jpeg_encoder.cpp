#include "testing/jpeg_encoder.h"

#include <cstddef>
#include <cstdlib>

// jpeglib.h uses FILE and size_t without declaring them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "engine/content/assets.h"

namespace testing {

std::vector<std::uint8_t> EncodeJpeg(const engine::Texture2D& texture, JpegOptions options) {
  jpeg_compress_struct info{};
  jpeg_error_mgr errors{};
  info.err = jpeg_std_error(&errors);  // a fixture that cannot be written ends the test run
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(texture.Width());
  info.image_height = static_cast<JDIMENSION>(texture.Height());
  info.input_components = options.greyscale ? 1 : 3;
  info.in_color_space = options.greyscale ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, options.quality, TRUE);
  if (options.progressive) jpeg_simple_progression(&info);
  jpeg_start_compress(&info, TRUE);
  std::vector<JSAMPLE> row(static_cast<std::size_t>(texture.Width()) * 3);
  while (info.next_scanline < info.image_height) {
    // JPEG rows run from the top down, texture rows from the bottom up.
    const int y = texture.Height() - 1 - static_cast<int>(info.next_scanline);
    for (int x = 0; x < texture.Width(); ++x) {
      const auto pixel = texture.GetPixel(x, y);
      if (options.greyscale) {
        row[static_cast<std::size_t>(x)] = pixel.r;
      } else {
        row[static_cast<std::size_t>(x) * 3] = pixel.r;
        row[static_cast<std::size_t>(x) * 3 + 1] = pixel.g;
        row[static_cast<std::size_t>(x) * 3 + 2] = pixel.b;
      }
    }
    JSAMPROW rows[] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<std::uint8_t> bytes(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return bytes;
}

}  // namespace testing
