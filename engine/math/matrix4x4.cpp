#include "engine/math/matrix4x4.h"

namespace engine {

Matrix4x4::Matrix4x4(const glm::mat4& m)
    : m00(m[0][0]),
      m10(m[0][1]),
      m20(m[0][2]),
      m30(m[0][3]),
      m01(m[1][0]),
      m11(m[1][1]),
      m21(m[1][2]),
      m31(m[1][3]),
      m02(m[2][0]),
      m12(m[2][1]),
      m22(m[2][2]),
      m32(m[2][3]),
      m03(m[3][0]),
      m13(m[3][1]),
      m23(m[3][2]),
      m33(m[3][3]) {}

glm::mat4 Matrix4x4::ToGlm() const {
  return glm::mat4(glm::vec4(m00, m10, m20, m30), glm::vec4(m01, m11, m21, m31),
                   glm::vec4(m02, m12, m22, m32), glm::vec4(m03, m13, m23, m33));
}

Matrix4x4 Matrix4x4::TRS(Vector3 position, Quaternion rotation, Vector3 scale) {
  const glm::mat3 r = glm::mat3_cast(rotation.Normalized().ToGlm());
  return Matrix4x4(glm::mat4(glm::vec4(r[0] * scale.x, 0.0f), glm::vec4(r[1] * scale.y, 0.0f),
                             glm::vec4(r[2] * scale.z, 0.0f), glm::vec4(position.ToGlm(), 1.0f)));
}

Vector3 Matrix4x4::MultiplyPoint(Vector3 point) const {
  const glm::vec4 p = ToGlm() * glm::vec4(point.ToGlm(), 1.0f);
  return Vector3(glm::vec3(p) / p.w);
}

Vector3 Matrix4x4::MultiplyPoint3x4(Vector3 point) const {
  return MultiplyVector(point) + Vector3(m03, m13, m23);
}

Vector3 Matrix4x4::MultiplyVector(Vector3 vector) const {
  return {m00 * vector.x + m01 * vector.y + m02 * vector.z,
          m10 * vector.x + m11 * vector.y + m12 * vector.z,
          m20 * vector.x + m21 * vector.y + m22 * vector.z};
}

Matrix4x4 Matrix4x4::inverse() const { return Matrix4x4(glm::inverse(ToGlm())); }

Matrix4x4 operator*(const Matrix4x4& a, const Matrix4x4& b) {
  return Matrix4x4(a.ToGlm() * b.ToGlm());
}

}  // namespace engine
