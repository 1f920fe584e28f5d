#include "engine/render/material_property_block.h"

namespace engine {

namespace {

template <class Map>
typename Map::mapped_type ValueOr(const Map& map, const std::string& key) {
  auto found = map.find(key);
  return found == map.end() ? typename Map::mapped_type{} : found->second;
}

}  // namespace

float MaterialPropertyBlock::GetFloat(const std::string& property) const {
  return ValueOr(floats_, property);
}

int MaterialPropertyBlock::GetInt(const std::string& property) const {
  return ValueOr(ints_, property);
}

Color MaterialPropertyBlock::GetColor(const std::string& property) const {
  auto found = colors_.find(property);
  return found == colors_.end() ? Color::clear : found->second;
}

std::shared_ptr<Texture2D> MaterialPropertyBlock::GetTexture(const std::string& property) const {
  return ValueOr(textures_, property);
}

bool MaterialPropertyBlock::HasProperty(const std::string& property) const {
  return floats_.contains(property) || ints_.contains(property) || colors_.contains(property) ||
         textures_.contains(property);
}

bool MaterialPropertyBlock::IsEmpty() const {
  return floats_.empty() && ints_.empty() && colors_.empty() && textures_.empty();
}

void MaterialPropertyBlock::Clear() { *this = MaterialPropertyBlock(); }

}  // namespace engine
