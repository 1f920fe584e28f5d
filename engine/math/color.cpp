#include "engine/math/color.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace engine {
namespace {

// Written so NaN maps to 0: every value reaching the cast is within [0, 255].
std::uint8_t ToByte(float channel) {
  if (!(channel > 0.0f)) return 0;
  if (channel >= 1.0f) return 255;
  return static_cast<std::uint8_t>(std::lround(channel * 255.0f));
}

}  // namespace

Color::Color(Color32 c) : r(c.r / 255.0f), g(c.g / 255.0f), b(c.b / 255.0f), a(c.a / 255.0f) {}

Color Color::Lerp(Color from, Color to, float t) {
  const float s = Mathf::Clamp01(t);
  return from + (to - from) * s;
}

Color32::Color32(Color c) : r(ToByte(c.r)), g(ToByte(c.g)), b(ToByte(c.b)), a(ToByte(c.a)) {}

}  // namespace engine
