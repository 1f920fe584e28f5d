// JPEG decoding for Texture2D through libjpeg(-turbo).
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// jpeglib.h uses FILE and size_t without declaring them.
// clang-format off
#include <cstdio>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "engine/content/assets.h"

namespace engine {

namespace {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
  bool cut = false;  // the data ended before the image did
};

// libjpeg reports a fatal error by calling this, which must not return: it jumps back to the
// setjmp of the read step in progress, quietly, since a bad JPEG is an ordinary failed load.
[[noreturn]] void OnJpegError(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->jump, 1);
}

// A cut file is only a warning to libjpeg, which pads the image with grey; we refuse it.
void OnJpegMessage(j_common_ptr info, int level) {
  auto* errors = reinterpret_cast<JpegErrors*>(info->err);
  if (level < 0 && errors->manager.msg_code == JWRN_JPEG_EOF) errors->cut = true;
}

// The read steps hold no C++ objects, so a longjmp out of libjpeg into them skips no
// destructor. The header step asks for RGB output and refuses sides beyond the cap.
bool ReadJpegHeader(jpeg_decompress_struct& info, JpegErrors& errors) {
  if (setjmp(errors.jump)) return false;
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK) return false;
  if (info.image_width > static_cast<JDIMENSION>(Texture2D::kMaxImageSide) ||
      info.image_height > static_cast<JDIMENSION>(Texture2D::kMaxImageSide)) {
    return false;
  }
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  return info.output_components == 3;
}

// Rows arrive from the top down; each is written `stride` bytes below the previous one (a
// negative stride runs upwards), three bytes a pixel.
bool ReadJpegRows(jpeg_decompress_struct& info, JpegErrors& errors, JSAMPLE* firstRow,
                  std::ptrdiff_t stride) {
  if (setjmp(errors.jump)) return false;
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = firstRow + stride * static_cast<std::ptrdiff_t>(info.output_scanline);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  return !errors.cut;
}

struct JpegReader {
  jpeg_decompress_struct info{};
  JpegErrors errors;
  JpegReader() {
    info.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = OnJpegError;
    errors.manager.emit_message = OnJpegMessage;
  }
  ~JpegReader() { jpeg_destroy_decompress(&info); }
};

// Creating the decompressor can itself fail (out of memory); it reports through the jump.
bool StartJpeg(JpegReader& reader, const std::vector<std::uint8_t>& bytes) {
  if (setjmp(reader.errors.jump)) return false;
  jpeg_create_decompress(&reader.info);
  jpeg_mem_src(&reader.info, bytes.data(), static_cast<unsigned long>(bytes.size()));
  return true;
}

}  // namespace

std::shared_ptr<Texture2D> Texture2D::FromJpeg(std::string name,
                                               const std::vector<std::uint8_t>& bytes) {
  // Every JPEG starts with the start-of-image marker and another marker.
  if (bytes.size() < 3 || bytes[0] != 0xFF || bytes[1] != 0xD8 || bytes[2] != 0xFF) {
    return nullptr;
  }
  JpegReader reader;
  if (!StartJpeg(reader, bytes) || !ReadJpegHeader(reader.info, reader.errors)) return nullptr;
  const int width = static_cast<int>(reader.info.output_width);
  const int height = static_cast<int>(reader.info.output_height);
  std::vector<JSAMPLE> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3);
  const std::ptrdiff_t stride = static_cast<std::ptrdiff_t>(width) * 3;
  if (!ReadJpegRows(reader.info, reader.errors, rgb.data(), stride)) return nullptr;

  auto texture = std::make_shared<Texture2D>(std::move(name), width, height, TextureFormat::RGB24);
  for (int y = 0; y < height; ++y) {
    const JSAMPLE* from =
        rgb.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(stride);
    std::uint8_t* to = texture->pixels_.data() + texture->Offset(0, y);
    for (int x = 0; x < width; ++x, from += 3, to += 4) {
      to[0] = from[0];
      to[1] = from[1];
      to[2] = from[2];
    }
  }
  return texture;
}

}  // namespace engine
