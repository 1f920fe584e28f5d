/*
 * Hands out shared materials or private copies of them, and keeps value overrides by slot. Both
 * material setters empty the list of copies, which makes the next Materials() call build new ones.
 * GetMaterial() goes through Materials(), so asking for slot 0 alone still copies every slot.
 */
#include "engine/render/renderer.h"

#include "engine/content/assets.h"

namespace engine {

void Renderer::SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials) {
  shared_ = std::move(materials);
  instances_.clear();
}

std::shared_ptr<Material> Renderer::SharedMaterial() const {
  return shared_.empty() ? nullptr : shared_.front();
}

void Renderer::SetSharedMaterial(std::shared_ptr<Material> material) {
  if (shared_.empty()) {
    shared_.push_back(std::move(material));
  } else {
    shared_.front() = std::move(material);
  }
  instances_.clear();
}

const std::vector<std::shared_ptr<Material>>& Renderer::Materials() {
  // Differing sizes mean the copies are still to be made, which holds because the setters empty
  // instances_. A null slot stays null in the copy, so sizes and slot numbers keep matching.
  if (instances_.size() != shared_.size()) {
    instances_.clear();
    for (const auto& material : shared_) {
      instances_.push_back(material ? std::make_shared<Material>(*material) : nullptr);
    }
    // Later reads of the shared materials see the copies, as the engine does.
    shared_ = instances_;
  }
  return instances_;
}

std::shared_ptr<Material> Renderer::GetMaterial() {
  const auto& materials = Materials();
  return materials.empty() ? nullptr : materials.front();
}

void Renderer::GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex) const {
  auto found = blocks_.find(materialIndex);
  block = found == blocks_.end() ? MaterialPropertyBlock() : found->second;
}

void Renderer::SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex) {
  // Empty blocks are not stored, so HasPropertyBlock() can go by whether the map is empty.
  if (block.IsEmpty()) {
    blocks_.erase(materialIndex);
  } else {
    blocks_[materialIndex] = block;
  }
}

void Renderer::Fields(FieldSink& sink) {
  sink("enabled", enabled_);
  sink("sortingOrder", sortingOrder_);
}

void LineRenderer::SetPositionCount(int count) {
  // Without the clamp, -1 would turn into a huge size_t.
  positions_.resize(static_cast<size_t>(std::max(0, count)));
}

void LineRenderer::Fields(FieldSink& sink) {
  Renderer::Fields(sink);
  sink("loop", loop_);
  sink("startWidth", startWidth_);
  sink("endWidth", endWidth_);
  sink("startColor", startColor_);
  sink("endColor", endColor_);
}

}  // namespace engine
