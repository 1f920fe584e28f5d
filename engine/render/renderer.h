#pragma once

#include <map>
#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/math/color.h"
#include "engine/math/vector.h"
#include "engine/render/material_property_block.h"

namespace engine {

class Material;

// Draws its object with one material per slot. The shared materials may be used by many
// renderers; Materials() gives this renderer copies of its own (made on first use), so a change
// there reaches no other renderer. Property blocks override values per renderer and slot.
class Renderer : public Component {
 public:
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }

  const std::vector<std::shared_ptr<Material>>& SharedMaterials() const { return shared_; }
  void SetSharedMaterials(std::vector<std::shared_ptr<Material>> materials);
  // Slot 0; null without materials.
  std::shared_ptr<Material> SharedMaterial() const;
  void SetSharedMaterial(std::shared_ptr<Material> material);
  // This renderer's own copies of its materials; later shared materials replace them.
  const std::vector<std::shared_ptr<Material>>& Materials();
  // This renderer's own copy of slot 0; null without materials.
  std::shared_ptr<Material> GetMaterial();

  // Fills `block` with this renderer's overrides of the slot (empty when it has none).
  void GetPropertyBlock(MaterialPropertyBlock& block, int materialIndex = 0) const;
  // Replaces the overrides of the slot; an empty block removes them.
  void SetPropertyBlock(const MaterialPropertyBlock& block, int materialIndex = 0);
  bool HasPropertyBlock() const { return !blocks_.empty(); }

  void Fields(FieldSink& sink) override;

 private:
  bool enabled_ = true;
  int sortingOrder_ = 0;
  std::vector<std::shared_ptr<Material>> shared_;
  std::vector<std::shared_ptr<Material>> instances_;
  std::map<int, MaterialPropertyBlock> blocks_;
};

class MeshRenderer : public Renderer {
  ENGINE_COMPONENT(MeshRenderer)
};

class SkinnedMeshRenderer : public Renderer {
  ENGINE_COMPONENT(SkinnedMeshRenderer)
};

// A polyline through its positions, with a width and colour at each end.
class LineRenderer : public Renderer {
  ENGINE_COMPONENT(LineRenderer)

 public:
  int PositionCount() const { return static_cast<int>(positions_.size()); }
  // Keeps the first positions; new ones are at the origin.
  void SetPositionCount(int count);
  // Throws std::out_of_range for an index outside [0, PositionCount()).
  Vector3 GetPosition(int index) const { return positions_.at(static_cast<size_t>(index)); }
  void SetPosition(int index, Vector3 position) {
    positions_.at(static_cast<size_t>(index)) = position;
  }
  void SetPositions(std::vector<Vector3> positions) { positions_ = std::move(positions); }
  const std::vector<Vector3>& Positions() const { return positions_; }
  bool Loop() const { return loop_; }
  void SetLoop(bool loop) { loop_ = loop; }
  float StartWidth() const { return startWidth_; }
  void SetStartWidth(float width) { startWidth_ = width; }
  float EndWidth() const { return endWidth_; }
  void SetEndWidth(float width) { endWidth_ = width; }
  Color StartColor() const { return startColor_; }
  void SetStartColor(Color color) { startColor_ = color; }
  Color EndColor() const { return endColor_; }
  void SetEndColor(Color color) { endColor_ = color; }

  void Fields(FieldSink& sink) override;

 private:
  std::vector<Vector3> positions_;
  bool loop_ = false;
  float startWidth_ = 1.0f;
  float endWidth_ = 1.0f;
  Color startColor_ = Color::white;
  Color endColor_ = Color::white;
};

}  // namespace engine
