/*
 * Looks up and clears the overrides of a property block, which keeps a separate map for each kind
 * of value, so one name can hold both a float and a colour and a getter sees only its own kind.
 */
#include "engine/render/material_property_block.h"

#include "engine/core/dictionary.h"

namespace engine {

float MaterialPropertyBlock::GetFloat(const std::string& property) const {
  return ValueOrDefault(floats_, property);
}

int MaterialPropertyBlock::GetInt(const std::string& property) const {
  return ValueOrDefault(ints_, property);
}

Color MaterialPropertyBlock::GetColor(const std::string& property) const {
  auto found = colors_.find(property);
  return found == colors_.end() ? Color::clear : found->second;
}

std::shared_ptr<Texture2D> MaterialPropertyBlock::GetTexture(const std::string& property) const {
  return ValueOrDefault(textures_, property);
}

// True when the name is set as any kind, even if its value is zero or a null texture.
bool MaterialPropertyBlock::HasProperty(const std::string& property) const {
  return floats_.contains(property) || ints_.contains(property) || colors_.contains(property) ||
         textures_.contains(property);
}

bool MaterialPropertyBlock::IsEmpty() const {
  return floats_.empty() && ints_.empty() && colors_.empty() && textures_.empty();
}

// Assigning a new block empties every map and drops the block's hold on its textures.
void MaterialPropertyBlock::Clear() { *this = MaterialPropertyBlock(); }

}  // namespace engine
