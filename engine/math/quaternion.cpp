#include "engine/math/quaternion.h"

#include <algorithm>
#include <cmath>

#include "engine/math/mathf.h"

namespace engine {
namespace {

// Unit quaternions this close in Dot are rotations less than about 0.16 degrees apart.
constexpr float kEqualDot = 1.0f - 1e-6f;
// Below this cosine of the X angle, Y and Z turn about the same axis and only their combination
// is defined, so Z is set to zero.
constexpr float kGimbalLockCos = 1e-4f;
constexpr float kMinMagnitude = 1e-5f;

float ToDegrees360(float radians) { return Mathf::Repeat(radians * Mathf::Rad2Deg, 360.0f); }

}  // namespace

Quaternion Quaternion::Euler(float x, float y, float z) {
  return AngleAxis(y, Vector3::up) * AngleAxis(x, Vector3::right) * AngleAxis(z, Vector3::forward);
}

Quaternion Quaternion::Euler(Vector3 degrees) { return Euler(degrees.x, degrees.y, degrees.z); }

Vector3 Quaternion::EulerAngles() const {
  // R = Ry * Rx * Rz gives m12 = -sin(x), m02 / m22 = tan(y) and m10 / m11 = tan(z) (row, column);
  // glm stores columns, so element (r, c) is m[c][r].
  const glm::mat3 m = glm::mat3_cast(Normalized().ToGlm());
  const float cosX = std::hypot(m[0][1], m[1][1]);
  const float angleX = std::atan2(-m[2][1], cosX);
  if (cosX < kGimbalLockCos) {
    return {ToDegrees360(angleX), ToDegrees360(std::atan2(-m[0][2], m[0][0])), 0.0f};
  }
  return {ToDegrees360(angleX), ToDegrees360(std::atan2(m[2][0], m[2][2])),
          ToDegrees360(std::atan2(m[0][1], m[1][1]))};
}

Quaternion Quaternion::AngleAxis(float angle, Vector3 axis) {
  const Vector3 unit = axis.Normalized();
  if (unit == Vector3::zero) return identity;
  return Quaternion(glm::angleAxis(angle * Mathf::Deg2Rad, unit.ToGlm()));
}

void Quaternion::ToAngleAxis(float& angle, Vector3& axis) const {
  Quaternion q = Normalized();
  if (q.w < 0.0f) q = {-q.x, -q.y, -q.z, -q.w};
  const Vector3 v(q.x, q.y, q.z);
  const float sinHalf = v.Magnitude();
  angle = 2.0f * std::atan2(sinHalf, q.w) * Mathf::Rad2Deg;
  axis = sinHalf > 0.0f ? v / sinHalf : Vector3::right;
}

Quaternion Quaternion::LookRotation(Vector3 forward, Vector3 up) {
  const Vector3 f = forward.Normalized();
  if (f == Vector3::zero) return identity;
  // |up x f| is |up| sin(angle), so comparing against |up| avoids normalising up.
  const Vector3 c = Vector3::Cross(up, f);
  const float sqrCross = c.SqrMagnitude();
  if (sqrCross <= kMinMagnitude * kMinMagnitude * up.SqrMagnitude()) {
    return FromToRotation(Vector3::forward, f);
  }
  const Vector3 r = c / std::sqrt(sqrCross);
  const Vector3 u = Vector3::Cross(f, r);
  return Quaternion(glm::quat_cast(glm::mat3(r.ToGlm(), u.ToGlm(), f.ToGlm())));
}

Quaternion Quaternion::FromToRotation(Vector3 from, Vector3 to) {
  const Vector3 a = from.Normalized();
  const Vector3 b = to.Normalized();
  if (a == Vector3::zero || b == Vector3::zero) return identity;
  const float d = Vector3::Dot(a, b);
  if (d < -kEqualDot) {
    // Opposite vectors: any axis perpendicular to a works. Crossing with an axis far from a keeps
    // it accurate, and turns forward about up and up about forward.
    const Vector3 helper = std::abs(a.x) < 0.9f ? Vector3::right : Vector3::up;
    return AngleAxis(180.0f, Vector3::Cross(a, helper));
  }
  // Half-way quaternion: (a x b, 1 + a.b) normalised rotates by the full angle between a and b.
  const Vector3 c = Vector3::Cross(a, b);
  return Quaternion(c.x, c.y, c.z, 1.0f + d).Normalized();
}

Quaternion Quaternion::Inverse(Quaternion q) { return Quaternion(glm::inverse(q.ToGlm())); }

float Quaternion::Angle(Quaternion a, Quaternion b) {
  const glm::quat r = glm::conjugate(a.Normalized().ToGlm()) * b.Normalized().ToGlm();
  // atan2 stays accurate for small angles, which acos(w) would round to zero.
  const float sinHalf = std::hypot(r.x, r.y, r.z);
  return 2.0f * std::atan2(sinHalf, std::abs(r.w)) * Mathf::Rad2Deg;
}

Quaternion Quaternion::Slerp(Quaternion a, Quaternion b, float t) {
  return Quaternion(glm::slerp(a.ToGlm(), b.ToGlm(), Mathf::Clamp01(t)));
}

Quaternion Quaternion::Lerp(Quaternion a, Quaternion b, float t) {
  const float s = Mathf::Clamp01(t);
  const float sign = Dot(a, b) < 0.0f ? -1.0f : 1.0f;
  const float ka = 1.0f - s;
  const float kb = sign * s;
  return Quaternion(a.x * ka + b.x * kb, a.y * ka + b.y * kb, a.z * ka + b.z * kb,
                    a.w * ka + b.w * kb)
      .Normalized();
}

Quaternion Quaternion::RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta) {
  const float angle = Angle(from, to);
  if (angle == 0.0f) return to;
  const float t = std::clamp(maxDegreesDelta / angle, 1.0f - 180.0f / angle, 1.0f);
  return Quaternion(glm::slerp(from.ToGlm(), to.ToGlm(), t));
}

Quaternion Quaternion::Normalized() const {
  const float magnitude = glm::length(ToGlm());
  if (magnitude < kMinMagnitude) return identity;
  return {x / magnitude, y / magnitude, z / magnitude, w / magnitude};
}

bool operator==(Quaternion a, Quaternion b) { return std::abs(Quaternion::Dot(a, b)) > kEqualDot; }

}  // namespace engine
