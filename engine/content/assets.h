#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset.h"
#include "engine/math/color.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace engine {

// Raw bytes, read as UTF-8 text. A leading UTF-8 byte-order mark stays in the bytes but is not
// part of the text.
class TextAsset : public Asset {
  ENGINE_ASSET(TextAsset)

  TextAsset(std::string name, std::vector<std::uint8_t> bytes);

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  // Valid while the asset lives.
  std::string_view Text() const;

 private:
  std::vector<std::uint8_t> bytes_;
};

// What a texture's pixels hold; an RGB24 texture has no alpha and reads as opaque.
enum class TextureFormat { RGB24 = 3, RGBA32 = 4 };

// An image of 8-bit channels. Pixel (0, 0) is the bottom-left one, as in texture coordinates
// and sprite rects, so Pixels() holds rows from the bottom up, four bytes (R, G, B, A) a pixel
// in either format (the alpha of an RGB24 texture stays 255).
class Texture2D : public Asset {
  ENGINE_ASSET(Texture2D)

  // Largest width or height the image decoders accept, so a hostile header cannot demand a
  // huge buffer.
  static constexpr int kMaxImageSide = 8192;

  // Black, transparent unless RGB24; throws std::invalid_argument for a negative size.
  Texture2D(std::string name, int width, int height, TextureFormat format = TextureFormat::RGBA32);

  // Any PNG colour type and bit depth, as RGBA32 without gamma correction; nullptr when the
  // bytes are not a complete, valid PNG.
  static std::shared_ptr<Texture2D> FromPng(std::string name,
                                            const std::vector<std::uint8_t>& bytes);
  // A greyscale or colour (YCbCr, RGB) baseline or progressive JPEG, as RGB24; nullptr when the
  // bytes are not a complete, valid JPEG of that kind.
  static std::shared_ptr<Texture2D> FromJpeg(std::string name,
                                             const std::vector<std::uint8_t>& bytes);
  // Replaces format, size and pixels with those of the PNG or JPEG image; false, leaving the
  // texture as it was, when the bytes are neither.
  bool LoadImage(const std::vector<std::uint8_t>& bytes);
  // An 8-bit RGBA PNG; empty for a texture without pixels, which PNG cannot hold.
  std::vector<std::uint8_t> EncodeToPng() const;

  TextureFormat Format() const { return format_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  const std::vector<std::uint8_t>& Pixels() const { return pixels_; }

  // Throw std::out_of_range outside the texture. An RGB24 texture keeps alpha 255.
  Color32 GetPixel(int x, int y) const;
  void SetPixel(int x, int y, Color32 color);

 private:
  std::size_t Offset(int x, int y) const;
  void TakeImage(Texture2D&& decoded);

  TextureFormat format_;
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

// A rectangle of a texture, in pixels, with its pivot normalised to the rectangle.
class Sprite : public Asset {
  ENGINE_ASSET(Sprite)

  Sprite(std::string name, std::shared_ptr<Texture2D> texture, Rect rect,
         Vector2 pivot = {0.5f, 0.5f}, float pixelsPerUnit = 100.0f);

  const std::shared_ptr<Texture2D>& GetTexture() const { return texture_; }
  const Rect& GetRect() const { return rect_; }
  Vector2 GetPivot() const { return pivot_; }
  float PixelsPerUnit() const { return pixelsPerUnit_; }

 private:
  std::shared_ptr<Texture2D> texture_;
  Rect rect_;
  Vector2 pivot_;
  float pixelsPerUnit_;
};

// Sprites packed together under a tag; sprites are found by their asset names.
class SpriteAtlas : public Asset {
  ENGINE_ASSET(SpriteAtlas)

  SpriteAtlas(std::string name, std::string tag, std::vector<std::shared_ptr<Sprite>> sprites);

  const std::string& Tag() const { return tag_; }
  int SpriteCount() const { return static_cast<int>(sprites_.size()); }
  // nullptr when no sprite of the atlas has that name.
  std::shared_ptr<Sprite> GetSprite(std::string_view name) const;
  const std::vector<std::shared_ptr<Sprite>>& GetSprites() const { return sprites_; }

 private:
  std::string tag_;
  std::vector<std::shared_ptr<Sprite>> sprites_;
};

// A shader name with its property values and enabled keywords. Textures are named by asset, not
// held. Renderers that change a shared material work on a copy made with the copy constructor.
class Material : public Asset {
  ENGINE_ASSET(Material)

  Material(std::string name, std::string shaderName);
  // A new object with the source's name, shader, properties and keywords.
  Material(const Material& source);

  const std::string& ShaderName() const { return shaderName_; }
  void SetShaderName(std::string shaderName) { shaderName_ = std::move(shaderName); }

  // Getters give zero, clear or empty for a property that was never set.
  void SetFloat(const std::string& property, float value) { floats_[property] = value; }
  float GetFloat(const std::string& property) const;
  void SetInt(const std::string& property, int value) { ints_[property] = value; }
  int GetInt(const std::string& property) const;
  void SetColor(const std::string& property, Color value) { colors_[property] = value; }
  Color GetColor(const std::string& property) const;
  void SetTextureName(const std::string& property, std::string assetName);
  std::string GetTextureName(const std::string& property) const;
  // Whether any kind of property of that name was set.
  bool HasProperty(const std::string& property) const;

  void EnableKeyword(const std::string& keyword) { keywords_.insert(keyword); }
  void DisableKeyword(const std::string& keyword) { keywords_.erase(keyword); }
  bool IsKeywordEnabled(const std::string& keyword) const { return keywords_.contains(keyword); }
  const std::set<std::string>& EnabledKeywords() const { return keywords_; }

 private:
  std::string shaderName_;
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::map<std::string, Color> colors_;
  std::map<std::string, std::string> textureNames_;
  std::set<std::string> keywords_;
};

// What is known of a sound without playing it.
class AudioClip : public Asset {
  ENGINE_ASSET(AudioClip)

  AudioClip(std::string name, float length, int frequency, int channels, int samples);

  float Length() const { return length_; }  // seconds
  int Frequency() const { return frequency_; }
  int Channels() const { return channels_; }
  int Samples() const { return samples_; }

 private:
  float length_;
  int frequency_;
  int channels_;
  int samples_;
};

}  // namespace engine
