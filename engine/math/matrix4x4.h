#pragma once

#include <glm/glm.hpp>

#include "engine/math/quaternion.h"
#include "engine/math/vector.h"

namespace engine {

// Column vectors: M * p transforms p, so (A * B) applies B first.
struct Matrix4x4 {
  // Element (row, column) is m<row><column>, declared column by column like glm::mat4.
  float m00 = 0.0f, m10 = 0.0f, m20 = 0.0f, m30 = 0.0f;
  float m01 = 0.0f, m11 = 0.0f, m21 = 0.0f, m31 = 0.0f;
  float m02 = 0.0f, m12 = 0.0f, m22 = 0.0f, m32 = 0.0f;
  float m03 = 0.0f, m13 = 0.0f, m23 = 0.0f, m33 = 0.0f;

  static const Matrix4x4 identity;

  constexpr Matrix4x4() = default;
  explicit Matrix4x4(const glm::mat4& m);

  glm::mat4 ToGlm() const;

  // Scales, then rotates, then translates.
  static Matrix4x4 TRS(Vector3 position, Quaternion rotation, Vector3 scale);

  // Full projective transform, dividing by the resulting w.
  Vector3 MultiplyPoint(Vector3 point) const;
  // Treats the bottom row as (0, 0, 0, 1); exact and cheaper for affine matrices.
  Vector3 MultiplyPoint3x4(Vector3 point) const;
  // Ignores translation, for directions and offsets.
  Vector3 MultiplyVector(Vector3 vector) const;

  // A singular matrix has no inverse; its result is not finite.
  Matrix4x4 inverse() const;
};

inline constexpr Matrix4x4 Matrix4x4::identity = [] {
  Matrix4x4 m;
  m.m00 = m.m11 = m.m22 = m.m33 = 1.0f;
  return m;
}();

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b);

}  // namespace engine
