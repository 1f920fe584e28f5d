#pragma once

#include <cstdint>
#include <glm/glm.hpp>

namespace engine {

struct Color32;

// Linear RGBA with channels nominally in [0, 1].
struct Color {
  float r = 0.0f;
  float g = 0.0f;
  float b = 0.0f;
  float a = 0.0f;

  static const Color white;
  static const Color black;
  static const Color red;
  static const Color green;
  static const Color blue;
  static const Color clear;
  static const Color gray;
  static const Color grey;
  static const Color yellow;
  static const Color cyan;
  static const Color magenta;

  constexpr Color() = default;
  constexpr Color(float r, float g, float b, float a = 1.0f) : r(r), g(g), b(b), a(a) {}
  explicit constexpr Color(const glm::vec4& v) : r(v.r), g(v.g), b(v.b), a(v.a) {}
  explicit Color(Color32 c);

  glm::vec4 ToGlm() const { return {r, g, b, a}; }

  // t is clamped to [0, 1].
  static Color Lerp(Color from, Color to, float t);
};

// 8-bit RGBA; converting from Color clamps each channel to [0, 1] and rounds to nearest.
struct Color32 {
  std::uint8_t r = 0;
  std::uint8_t g = 0;
  std::uint8_t b = 0;
  std::uint8_t a = 0;

  constexpr Color32() = default;
  constexpr Color32(std::uint8_t r, std::uint8_t g, std::uint8_t b, std::uint8_t a)
      : r(r), g(g), b(b), a(a) {}
  explicit Color32(Color c);
};

inline constexpr Color Color::white{1.0f, 1.0f, 1.0f};
inline constexpr Color Color::black{0.0f, 0.0f, 0.0f};
inline constexpr Color Color::red{1.0f, 0.0f, 0.0f};
inline constexpr Color Color::green{0.0f, 1.0f, 0.0f};
inline constexpr Color Color::blue{0.0f, 0.0f, 1.0f};
inline constexpr Color Color::clear{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Color Color::gray{0.5f, 0.5f, 0.5f};
inline constexpr Color Color::grey{0.5f, 0.5f, 0.5f};
inline constexpr Color Color::yellow{1.0f, 1.0f, 0.0f};
inline constexpr Color Color::cyan{0.0f, 1.0f, 1.0f};
inline constexpr Color Color::magenta{1.0f, 0.0f, 1.0f};

inline Color operator+(Color x, Color y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }
inline Color operator-(Color x, Color y) { return {x.r - y.r, x.g - y.g, x.b - y.b, x.a - y.a}; }
// Component-wise, as when tinting.
inline Color operator*(Color x, Color y) { return {x.r * y.r, x.g * y.g, x.b * y.b, x.a * y.a}; }
inline Color operator*(Color c, float s) { return {c.r * s, c.g * s, c.b * s, c.a * s}; }
inline Color operator*(float s, Color c) { return c * s; }

}  // namespace engine
