/*
 * Reads and changes a renderer's property blocks through local copies, so a change takes effect
 * once a setter hands the block back.
 */
#include "shell/foundation/material_util.h"

#include "engine/render/renderer.h"

namespace Common::Utils {

engine::MaterialPropertyBlock MaterialUtil::GetRendererPropertyBlock(const engine::Renderer& r) {
  engine::MaterialPropertyBlock block;
  r.GetPropertyBlock(block, 0);
  return block;
}

void MaterialUtil::SetRendererPropertyColor(engine::Renderer& r, const std::string& propertyName,
                                            engine::Color color, int materialIndex) {
  engine::MaterialPropertyBlock block;
  // Read and write must use the same index; reading slot 0 and writing slot 1 would put slot 0's
  // overrides on slot 1.
  r.GetPropertyBlock(block, materialIndex);
  block.SetColor(propertyName, color);
  r.SetPropertyBlock(block, materialIndex);
}

void MaterialUtil::SetRendererPropertyFloatValue(engine::Renderer& r,
                                                 const std::string& propertyName, float value,
                                                 int materialIndex) {
  engine::MaterialPropertyBlock block;
  r.GetPropertyBlock(block, materialIndex);
  block.SetFloat(propertyName, value);
  r.SetPropertyBlock(block, materialIndex);
}

}  // namespace Common::Utils
