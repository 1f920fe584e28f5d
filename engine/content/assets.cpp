/*
 * Implements the loaded assets' behaviour, most of it the conversion between PNG bytes and a
 * texture's bottom-up RGBA buffer. Decoding goes from a signature check through two guarded libpng
 * steps, the header and then the rows, with the texture allocated in between once its size is
 * known. LoadImage decodes into a separate texture and takes over its image only on success. The
 * remaining types mostly store what they are given and look it up by name.
 */
#include "engine/content/assets.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "engine/core/dictionary.h"

namespace engine {

TextAsset::TextAsset(std::string name, std::vector<std::uint8_t> bytes)
    : Asset(std::move(name)), bytes_(std::move(bytes)) {}

std::string_view TextAsset::Text() const {
  std::string_view text(reinterpret_cast<const char*>(bytes_.data()), bytes_.size());
  // Needs all three bytes of the mark: text that is only EF BB keeps both. The view is shortened,
  // so nothing is copied.
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  return text;
}

Texture2D::Texture2D(std::string name, int width, int height, TextureFormat format)
    : Asset(std::move(name)), format_(format), width_(width), height_(height) {
  if (width < 0 || height < 0) throw std::invalid_argument("A texture's size cannot be negative");
  // Widening before the multiplication keeps large sizes from overflowing int: 30000 x 30000 x 4
  // is 3.6 billion. The new bytes are zero, which makes the pixels transparent black.
  pixels_.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  if (format_ == TextureFormat::RGB24) {
    // Alpha is the fourth byte of a pixel, at 3, 7, 11 and so on.
    for (std::size_t alpha = 3; alpha < pixels_.size(); alpha += 4) pixels_[alpha] = 0xFF;
  }
}

// Byte index of a pixel's red channel, and the bounds check for GetPixel and SetPixel. In a
// texture 3 wide, pixel (1, 1) is at (1 * 3 + 1) * 4 = 16.
std::size_t Texture2D::Offset(int x, int y) const {
  if (x < 0 || y < 0 || x >= width_ || y >= height_) {
    throw std::out_of_range("Pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                            ") is outside the " + std::to_string(width_) + "x" +
                            std::to_string(height_) + " texture '" + Name() + "'");
  }
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) +
          static_cast<std::size_t>(x)) *
         4;
}

Color32 Texture2D::GetPixel(int x, int y) const {
  const std::uint8_t* p = pixels_.data() + Offset(x, y);
  return {p[0], p[1], p[2], p[3]};
}

void Texture2D::SetPixel(int x, int y, Color32 color) {
  std::uint8_t* p = pixels_.data() + Offset(x, y);
  p[0] = color.r;
  p[1] = color.g;
  p[2] = color.b;
  p[3] = format_ == TextureFormat::RGB24 ? 0xFF : color.a;
}

namespace {

// The read position that libpng hands back to ReadPngBytes. It refers to the caller's bytes, so
// they must outlive the decoding.
struct PngInput {
  const std::vector<std::uint8_t>& bytes;
  std::size_t offset = 0;
};

// libpng reports an error by calling this, which must not return: it jumps back to the setjmp
// of the read step in progress, quietly, since a bad PNG is an ordinary failed load.
[[noreturn]] void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
// Replaces libpng's default handler, which would print warnings to stderr.
void OnPngWarning(png_structp, png_const_charp) {}

void ReadPngBytes(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<PngInput*>(png_get_io_ptr(png));
  // The offset never passes the size, so the subtraction cannot wrap, whereas offset + count
  // might. png_error does not return, so the copy below is never reached with too few bytes.
  if (input->bytes.size() - input->offset < count) png_error(png, "truncated PNG");
  std::memcpy(out, input->bytes.data() + input->offset, count);
  input->offset += count;
}

// The two read steps hold no C++ objects, so a longjmp out of libpng into them skips no
// destructor. The header step asks libpng to deliver every colour type as 8-bit RGBA.
bool ReadPngHeader(png_structp png, png_infop info) {
  // setjmp returns 0 when first called and nonzero after an error. Each step needs its own,
  // because jumping into a function that has already returned is undefined.
  if (setjmp(png_jmpbuf(png))) return false;
  // Must precede png_read_info, which checks the size in the header against these limits.
  png_set_user_limits(png, Texture2D::kMaxImageSide, Texture2D::kMaxImageSide);
  png_read_info(png, info);
  png_set_expand(png);  // palettes, grey below 8 bits and tRNS transparency
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // Adds opaque alpha only where there is none; alpha made from tRNS is kept.
  png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Makes info describe the converted output instead of the file, so the check below confirms four
  // bytes a pixel, the row size that the texture's buffer provides.
  png_read_update_info(png, info);
  return png_get_channels(png, info) == 4 && png_get_bit_depth(png, info) == 8;
}

bool ReadPngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  // Reads on to the end chunk, so a file cut off after its pixels fails too.
  png_read_end(png, nullptr);
  return true;
}

// Frees the libpng structures on each way out of FromPng, including early returns where one or
// both pointers are still null.
struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~PngReader() { png_destroy_read_struct(&png, &info, nullptr); }
};

}  // namespace

std::shared_ptr<Texture2D> Texture2D::FromPng(std::string name,
                                              const std::vector<std::uint8_t>& bytes) {
  // The length is tested first because png_sig_cmp reads eight bytes. They are not consumed:
  // reading starts at offset 0 and libpng sees the signature again.
  if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) return nullptr;
  PngReader reader;
  reader.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!reader.png) return nullptr;
  reader.info = png_create_info_struct(reader.png);
  if (!reader.info) return nullptr;
  PngInput input{bytes};
  png_set_read_fn(reader.png, &input, ReadPngBytes);
  if (!ReadPngHeader(reader.png, reader.info)) return nullptr;

  // The casts cannot overflow, since the header step refused sides above kMaxImageSide.
  const int width = static_cast<int>(png_get_image_width(reader.png, reader.info));
  const int height = static_cast<int>(png_get_image_height(reader.png, reader.info));
  auto texture = std::make_shared<Texture2D>(std::move(name), width, height);
  // PNG rows run from the top down.
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  // Points libpng's rows straight into the pixel buffer, flipped: with height 3, texture row 0 is
  // written from PNG row 2. The buffer must not be resized until the rows are read.
  for (int y = 0; y < height; ++y) {
    rows[static_cast<std::size_t>(height - 1 - y)] =
        texture->pixels_.data() + texture->Offset(0, y);
  }
  if (!ReadPngRows(reader.png, rows.data())) return nullptr;
  return texture;
}

bool Texture2D::LoadImage(const std::vector<std::uint8_t>& bytes) {
  auto decoded = FromPng(Name(), bytes);
  if (!decoded) decoded = FromJpeg(Name(), bytes);
  if (!decoded) return false;
  TakeImage(std::move(*decoded));
  return true;
}

// Moves only the image, so this texture keeps its own name and stays the same object for whoever
// holds it.
void Texture2D::TakeImage(Texture2D&& decoded) {
  format_ = decoded.format_;
  width_ = decoded.width_;
  height_ = decoded.height_;
  pixels_ = std::move(decoded.pixels_);
}

std::vector<std::uint8_t> Texture2D::EncodeToPng() const {
  if (width_ == 0 || height_ == 0) return {};
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width_);
  image.height = static_cast<png_uint_32>(height_);
  image.format = PNG_FORMAT_RGBA;
  // A negative stride tells libpng that the rows run from the bottom up.
  const png_int_32 stride = -static_cast<png_int_32>(width_) * 4;
  // The first call has no buffer and only reports the size needed; the second writes the file and
  // sets size to the bytes used, to which the vector is then trimmed.
  png_alloc_size_t size = 0;
  if (!png_image_write_to_memory(&image, nullptr, &size, 0, pixels_.data(), stride, nullptr)) {
    return {};
  }
  std::vector<std::uint8_t> png(size);
  if (!png_image_write_to_memory(&image, png.data(), &size, 0, pixels_.data(), stride, nullptr)) {
    return {};
  }
  png.resize(size);
  return png;
}

Sprite::Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect, Vector2 pivot,
               float pixelsPerUnit)
    : Asset(std::move(name)),
      texture_(std::move(texture)),
      rect_(rect),
      pivot_(pivot),
      pixelsPerUnit_(pixelsPerUnit) {}

SpriteAtlas::SpriteAtlas(std::string name, std::string tag,
                         std::vector<std::shared_ptr<Sprite>> sprites)
    : Asset(std::move(name)), tag_(std::move(tag)), sprites_(std::move(sprites)) {}

// Searches in order, so the first of several sprites with the same name is returned. Entries must
// not be null.
std::shared_ptr<Sprite> SpriteAtlas::GetSprite(std::string_view name) const {
  for (const auto& sprite : sprites_) {
    if (sprite->Name() == name) return sprite;
  }
  return nullptr;
}

Material::Material(std::string name, std::string shaderName)
    : Asset(std::move(name)), shaderName_(std::move(shaderName)) {}

// Builds the base from the name alone instead of copying it, so the copy starts as a new asset. A
// field added to Material must be added here too, or copies will lose it.
Material::Material(const Material& source)
    : Asset(source.Name()),
      shaderName_(source.shaderName_),
      floats_(source.floats_),
      ints_(source.ints_),
      colors_(source.colors_),
      textureNames_(source.textureNames_),
      keywords_(source.keywords_) {}

float Material::GetFloat(const std::string& property) const {
  return ValueOrDefault(floats_, property);
}
int Material::GetInt(const std::string& property) const { return ValueOrDefault(ints_, property); }
Color Material::GetColor(const std::string& property) const {
  return ValueOrDefault(colors_, property);
}

void Material::SetTextureName(const std::string& property, std::string assetName) {
  textureNames_[property] = std::move(assetName);
}

std::string Material::GetTextureName(const std::string& property) const {
  return ValueOrDefault(textureNames_, property);
}

// Each kind has its own map, so one name may hold, say, a float and a colour at once. The getters
// are const and add no entry, so reading a property does not make it exist.
bool Material::HasProperty(const std::string& property) const {
  return floats_.contains(property) || ints_.contains(property) || colors_.contains(property) ||
         textureNames_.contains(property);
}

AudioClip::AudioClip(std::string name, float length, int frequency, int channels, int samples)
    : Asset(std::move(name)),
      length_(length),
      frequency_(frequency),
      channels_(channels),
      samples_(samples) {}

}  // namespace engine
