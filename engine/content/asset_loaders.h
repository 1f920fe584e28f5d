#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/asset.h"

namespace engine {

class AssetBundle;

// The World's loaders of bundle entries, by asset type name (World::Current().Service<...>()).
// A loader turns an entry's bytes into an asset; it is given the bundle so that an asset can load
// the assets it refers to from it. A loader fails by returning nullptr or by throwing.
//
// Built in: "TextAsset" (the raw bytes), "Texture2D" (PNG), and JSON for
//   "Sprite":      {"texture": "<Texture2D asset>", "rect": [x, y, w, h], "pivot": [x, y],
//                   "pixelsPerUnit": 100}
//   "SpriteAtlas": {"tag": "...", "sprites": ["<Sprite asset>", ...]}
//   "Material":    {"shader": "...", "floats": {...}, "ints": {...},
//                   "colors": {"_Color": [r, g, b, a]}, "textures": {"_MainTex": "<asset>"},
//                   "keywords": [...]}
//   "AudioClip":   {"length": 1.5, "frequency": 44100, "channels": 2, "samples": 66150}
//   "AssetBundleManifest": see asset_bundle_manifest.h
// A sprite's rect must lie inside its texture; pivot and pixelsPerUnit may be left out.
class AssetLoaders {
 public:
  using Loader = std::function<std::shared_ptr<Asset>(
      const std::string& name, std::vector<std::uint8_t> bytes, AssetBundle& bundle)>;

  AssetLoaders();

  // Replaces any loader already registered for the type.
  void Register(std::string typeName, Loader loader);
  // nullptr when no loader takes the type.
  const Loader* Find(std::string_view typeName) const;

 private:
  std::map<std::string, Loader, std::less<>> loaders_;
};

}  // namespace engine
