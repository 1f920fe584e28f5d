#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The engine's built-in layers; layers 8 to 31 are the project's own.
inline constexpr int kDefaultLayer = 0;
inline constexpr int kTransparentFxLayer = 1;
inline constexpr int kIgnoreRaycastLayer = 2;
inline constexpr int kWaterLayer = 4;
inline constexpr int kUiLayer = 5;
inline constexpr int kLayerCount = 32;

// The names of the 32 layers, a World service: the built-in ones are fixed, the project names
// the user layers (8 to 31) when the World is composed.
class LayerNames {
 public:
  LayerNames();
  // False for a built-in or out-of-range layer, or an empty name.
  bool Define(int layer, std::string name);
  const std::string& Name(int layer) const;

 private:
  std::array<std::string, kLayerCount> names_;
};

// Sets of layers as bit masks (bit n for layer n), by the current World's layer names.
struct LayerMask {
  // Every layer but "Ignore Raycast": what a ray cast hits when no mask is given.
  static constexpr int kDefaultRaycastLayers = ~(1 << kIgnoreRaycastLayer);
  static constexpr int kAllLayers = ~0;

  // -1 for a name no layer has.
  static int NameToLayer(std::string_view name);
  // Empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // The layers of the names that exist; unknown names add nothing.
  static int GetMask(const std::vector<std::string>& names);
  static bool Contains(int mask, int layer) {
    return layer >= 0 && layer < kLayerCount && (static_cast<unsigned>(mask) >> layer & 1u) != 0;
  }
};

}  // namespace engine
