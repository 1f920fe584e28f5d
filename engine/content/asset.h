#pragma once

#include <string>
#include <string_view>
#include <utility>

#include "engine/core/object.h"

namespace engine {

// Base of the data a bundle loads: text, textures, sprites, materials, audio clips, prefabs and
// scenes. Assets are held by std::shared_ptr, the loading bundle keeping each until it unloads.
// A Ref to an asset goes null once the asset is destroyed; an unloading bundle destroys what it
// loaded through World::DestroyImmediate, the one path by which any engine object is destroyed.
class Asset : public Object {
 public:
  // The name the asset's type is registered and requested under ("TextAsset", "Sprite", ...).
  virtual std::string_view TypeName() const = 0;

 protected:
  explicit Asset(std::string name) : Object(std::move(name)) {}
};

// Names a concrete asset type, for the class (T::kTypeName) and for its objects (TypeName()).
// Leaves the class body in its public section.
#define ENGINE_ASSET(Type)                             \
 public:                                               \
  static constexpr std::string_view kTypeName = #Type; \
  std::string_view TypeName() const override { return kTypeName; }

}  // namespace engine
