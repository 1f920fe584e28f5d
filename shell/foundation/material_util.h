#pragma once

#include <string>

#include "engine/math/color.h"
#include "engine/render/material_property_block.h"

namespace engine {
class Renderer;
}

namespace Common::Utils {

// Changes one property of one renderer's material slot through its property block, so the
// renderer can differ from others sharing its material without a copy of the material. Each
// setter starts from the slot's current block, so the slot's other overrides stay.
class MaterialUtil {
 public:
  MaterialUtil() = default;

  static engine::MaterialPropertyBlock GetRendererPropertyBlock(const engine::Renderer& r);
  static void SetRendererPropertyColor(engine::Renderer& r, const std::string& propertyName,
                                       engine::Color color, int materialIndex = 0);
  static void SetRendererPropertyFloatValue(engine::Renderer& r, const std::string& propertyName,
                                            float value, int materialIndex);
};

}  // namespace Common::Utils
