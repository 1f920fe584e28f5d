#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/math/color.h"

namespace engine {

class Texture2D;

// Property values that override a renderer's material for one renderer (and material slot)
// without copying the material. A value type: renderers keep copies.
class MaterialPropertyBlock {
 public:
  // Getters give zero, clear or null for a property that is not set.
  void SetFloat(const std::string& property, float value) { floats_[property] = value; }
  float GetFloat(const std::string& property) const;
  void SetInt(const std::string& property, int value) { ints_[property] = value; }
  int GetInt(const std::string& property) const;
  void SetColor(const std::string& property, Color value) { colors_[property] = value; }
  Color GetColor(const std::string& property) const;
  void SetTexture(const std::string& property, std::shared_ptr<Texture2D> texture) {
    textures_[property] = std::move(texture);
  }
  std::shared_ptr<Texture2D> GetTexture(const std::string& property) const;
  bool HasProperty(const std::string& property) const;

  bool IsEmpty() const;
  void Clear();

  bool operator==(const MaterialPropertyBlock&) const = default;

 private:
  std::map<std::string, float> floats_;
  std::map<std::string, int> ints_;
  std::map<std::string, Color> colors_;
  std::map<std::string, std::shared_ptr<Texture2D>> textures_;
};

}  // namespace engine
