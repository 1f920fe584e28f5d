#include "engine/core/layer_mask.h"

#include <utility>

#include "engine/core/world.h"

namespace engine {

namespace {

constexpr int kFirstUserLayer = 8;

const std::string& NoName() {
  static const std::string none;
  return none;
}

}  // namespace

LayerNames::LayerNames() {
  names_[kDefaultLayer] = "Default";
  names_[kTransparentFxLayer] = "TransparentFX";
  names_[kIgnoreRaycastLayer] = "Ignore Raycast";
  names_[kWaterLayer] = "Water";
  names_[kUiLayer] = "UI";
}

bool LayerNames::Define(int layer, std::string name) {
  if (layer < kFirstUserLayer || layer >= kLayerCount || name.empty()) return false;
  names_[static_cast<std::size_t>(layer)] = std::move(name);
  return true;
}

const std::string& LayerNames::Name(int layer) const {
  if (layer < 0 || layer >= kLayerCount) return NoName();
  return names_[static_cast<std::size_t>(layer)];
}

int LayerMask::NameToLayer(std::string_view name) {
  const auto& names = World::Current().Service<LayerNames>();
  for (int layer = 0; layer < kLayerCount; ++layer) {
    if (!name.empty() && names.Name(layer) == name) return layer;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  return World::Current().Service<LayerNames>().Name(layer);
}

int LayerMask::GetMask(const std::vector<std::string>& names) {
  int mask = 0;
  for (const auto& name : names) {
    const int layer = NameToLayer(name);
    if (layer >= 0) mask |= static_cast<int>(1u << layer);
  }
  return mask;
}

}  // namespace engine
