/*
 * Turns the bytes of bundle entries into assets, through a table from type name to loader. The
 * JSON types are parsed into plain structs, checked where a value could be out of range, and then
 * built into the asset. Bad input is thrown as an exception, by the JSON library or by the checks
 * here, so a loader never hands back a partly filled asset. Sprites and atlases fetch the assets
 * they refer to from the same bundle through Require, so one load can run others inside it.
 */
#include "engine/content/asset_loaders.h"

#include <fmt/format.h>

#include <array>
#include <climits>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "engine/content/asset_bundle.h"
#include "engine/content/asset_bundle_manifest.h"
#include "engine/content/assets.h"
#include "engine/core/json.h"

namespace engine {

namespace {

struct SpriteData {
  std::string texture;
  std::array<float, 4> rect{};
  // These defaults stand when the JSON leaves the key out: a centred pivot and, below, 100 pixels
  // per unit.
  std::array<float, 2> pivot{0.5f, 0.5f};
  float pixelsPerUnit = 100.0f;
};
ENGINE_JSON_FIELDS(SpriteData, texture, rect, pivot, pixelsPerUnit)

struct SpriteAtlasData {
  std::string tag;
  std::vector<std::string> sprites;
};
ENGINE_JSON_FIELDS(SpriteAtlasData, tag, sprites)

// Whole numbers are read as double and checked, since converting an out-of-range floating
// value to int is undefined.
struct MaterialData {
  std::string shader;
  std::map<std::string, float> floats;
  std::map<std::string, double> ints;
  std::map<std::string, std::array<float, 4>> colors;
  std::map<std::string, std::string> textures;
  std::vector<std::string> keywords;
};
ENGINE_JSON_FIELDS(MaterialData, shader, floats, ints, colors, textures, keywords)

struct AudioClipData {
  float length = 0.0f;
  // The three counts are double for the same reason as the material's ints: 1e20 arrives intact
  // and WholeNumber can refuse it.
  double frequency = 0;
  double channels = 0;
  double samples = 0;
};
ENGINE_JSON_FIELDS(AudioClipData, length, frequency, channels, samples)

int WholeNumber(double value, const std::string& what, int minimum = INT_MIN) {
  // The range test is written as a negation so that NaN, which fails every ordered comparison, is
  // refused too. 1.5 passes the range but differs from its truncation, 1.
  if (!(value >= minimum && value <= INT_MAX) || value != std::trunc(value)) {
    throw std::invalid_argument(
        fmt::format("{0} must be a whole number from {1} to {2}", what, minimum, INT_MAX));
  }
  // The value is now integral and within int, so the conversion is defined and exact.
  return static_cast<int>(value);
}

template <class T>
T ParseJson(const std::vector<std::uint8_t>& bytes) {
  // Both steps throw: parse on text that is not JSON, get on JSON of the wrong shape. Nothing is
  // caught here, so the library's message becomes the reason for the failed load.
  return Json::parse(bytes.begin(), bytes.end()).get<T>();
}

template <class T>
std::shared_ptr<T> Require(AssetBundle& bundle, const std::string& name) {
  // A missing name, an asset of another type and one that fails to load all come back as null.
  // Throwing here lets callers use the result without a check of their own.
  auto asset = bundle.LoadAsset<T>(name);
  if (!asset) {
    throw std::invalid_argument(
        fmt::format("the bundle has no {0} asset '{1}' that loads", T::kTypeName, name));
  }
  return asset;
}

std::shared_ptr<Asset> LoadTexture(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                   AssetBundle&) {
  auto texture = Texture2D::FromPng(name, bytes);
  // A loader may also fail by returning null, but throwing gives the failure a specific reason.
  if (!texture) throw std::invalid_argument("the bytes are not a readable PNG");
  return texture;
}

std::shared_ptr<Asset> LoadSprite(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                  AssetBundle& bundle) {
  const auto data = ParseJson<SpriteData>(bytes);
  // The texture has to be loaded before the rect can be checked, since its size sets the limits.
  auto texture = Require<Texture2D>(bundle, data.texture);
  const Rect rect(data.rect[0], data.rect[1], data.rect[2], data.rect[3]);
  // On a 16 pixel wide texture, x 8 with width 8 ends at 16 and fits, while x 12 with width 8 ends
  // at 20 and is refused. Empty rects are allowed. The negated form also refuses NaN.
  if (!(rect.x >= 0 && rect.y >= 0 && rect.width >= 0 && rect.height >= 0 &&
        rect.xMax() <= static_cast<float>(texture->Width()) &&
        rect.yMax() <= static_cast<float>(texture->Height()))) {
    throw std::invalid_argument(fmt::format("the rect lies outside the {0}x{1} texture '{2}'",
                                            texture->Width(), texture->Height(), data.texture));
  }
  if (!(data.pixelsPerUnit > 0)) throw std::invalid_argument("pixelsPerUnit must be positive");
  return std::make_shared<Sprite>(name, std::move(texture), rect,
                                  Vector2(data.pivot[0], data.pivot[1]), data.pixelsPerUnit);
}

std::shared_ptr<Asset> LoadSpriteAtlas(const std::string& name,
                                       const std::vector<std::uint8_t>& bytes,
                                       AssetBundle& bundle) {
  auto data = ParseJson<SpriteAtlasData>(bytes);
  std::vector<std::shared_ptr<Sprite>> sprites;
  // Loads the sprites in the listed order. The first one that cannot be loaded throws and fails
  // the whole atlas.
  for (const auto& spriteName : data.sprites)
    sprites.push_back(Require<Sprite>(bundle, spriteName));
  return std::make_shared<SpriteAtlas>(name, std::move(data.tag), std::move(sprites));
}

std::shared_ptr<Asset> LoadMaterial(const std::string& name, const std::vector<std::uint8_t>& bytes,
                                    AssetBundle&) {
  auto data = ParseJson<MaterialData>(bytes);
  auto material = std::make_shared<Material>(name, std::move(data.shader));
  for (const auto& [property, value] : data.floats) material->SetFloat(property, value);
  for (const auto& [property, value] : data.ints) {
    // Ints have no lower limit but that of int itself, so negative values are accepted.
    material->SetInt(property, WholeNumber(value, "int property '" + property + "'"));
  }
  for (const auto& [property, c] : data.colors) {
    material->SetColor(property, Color(c[0], c[1], c[2], c[3]));
  }
  // Only the name is stored. Unlike a sprite, a material does not load its textures here, so a
  // name the bundle lacks does not fail the material.
  for (auto& [property, asset] : data.textures)
    material->SetTextureName(property, std::move(asset));
  for (const auto& keyword : data.keywords) material->EnableKeyword(keyword);
  return material;
}

std::shared_ptr<Asset> LoadAudioClip(const std::string& name,
                                     const std::vector<std::uint8_t>& bytes, AssetBundle&) {
  const auto data = ParseJson<AudioClipData>(bytes);
  if (!(data.length >= 0)) throw std::invalid_argument("length must not be negative");
  // The minimum of 0 refuses negative counts, while zero is accepted.
  return std::make_shared<AudioClip>(name, data.length, WholeNumber(data.frequency, "frequency", 0),
                                     WholeNumber(data.channels, "channels", 0),
                                     WholeNumber(data.samples, "samples", 0));
}

}  // namespace

// Built-in types go through the public Register, so a later registration under the same name
// replaces them. The table is already constructed when the body runs, which lets the manifest's
// loader be added through *this.
AssetLoaders::AssetLoaders() {
  Register(std::string(TextAsset::kTypeName),
           [](const std::string& name, std::vector<std::uint8_t> bytes, AssetBundle&) {
             return std::make_shared<TextAsset>(name, std::move(bytes));
           });
  Register(std::string(Texture2D::kTypeName), LoadTexture);
  Register(std::string(Sprite::kTypeName), LoadSprite);
  Register(std::string(SpriteAtlas::kTypeName), LoadSpriteAtlas);
  Register(std::string(Material::kTypeName), LoadMaterial);
  Register(std::string(AudioClip::kTypeName), LoadAudioClip);
  RegisterManifestLoader(*this);
}

void AssetLoaders::Register(std::string typeName, Loader loader) {
  loaders_[std::move(typeName)] = std::move(loader);
}

// The pointer leads into the map. Adding other types leaves it valid, and registering the same
// type again assigns a new loader to the very object it points at. The map's std::less<> allows
// the lookup without building a std::string.
const AssetLoaders::Loader* AssetLoaders::Find(std::string_view typeName) const {
  auto found = loaders_.find(typeName);
  return found == loaders_.end() ? nullptr : &found->second;
}

}  // namespace engine
