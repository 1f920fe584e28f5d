#pragma once

#include <glm/gtc/quaternion.hpp>

#include "engine/math/vector.h"

namespace engine {

// Rotation in a left-handed frame (+X right, +Y up, +Z forward); angles are in degrees and a
// positive angle about +Y turns forward toward right.
struct Quaternion {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 1.0f;

  static const Quaternion identity;

  // Defaults to identity rather than zero so an unset rotation is still a valid rotation.
  constexpr Quaternion() = default;
  constexpr Quaternion(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  explicit constexpr Quaternion(const glm::quat& q) : x(q.x), y(q.y), z(q.z), w(q.w) {}

  glm::quat ToGlm() const { return glm::quat(w, x, y, z); }

  // Rotates about Z, then X, then Y, all world axes: Euler(e) == qY * qX * qZ.
  static Quaternion Euler(float x, float y, float z);
  static Quaternion Euler(Vector3 degrees);
  // Angles that Euler() maps back to this rotation, each in [0, 360).
  Vector3 EulerAngles() const;

  // Identity for an axis too short to have a direction.
  static Quaternion AngleAxis(float angle, Vector3 axis);
  // The shortest form of the rotation: angle in [0, 180], axis right when angle is 0.
  void ToAngleAxis(float& angle, Vector3& axis) const;

  // Rotation that maps forward onto the given direction and up as close to the given up as
  // possible. Identity for a zero direction; when direction is parallel to up the shortest
  // rotation from forward is used, so looking straight up or down behaves like pitching.
  static Quaternion LookRotation(Vector3 forward, Vector3 up = Vector3::up);
  // Shortest rotation taking from onto to; identity if either is zero.
  static Quaternion FromToRotation(Vector3 from, Vector3 to);

  static Quaternion Inverse(Quaternion q);
  static float Dot(Quaternion a, Quaternion b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
  }
  // Angle in degrees of the rotation taking a to b, in [0, 180].
  static float Angle(Quaternion a, Quaternion b);
  // Both interpolate along the shorter arc with t clamped to [0, 1].
  static Quaternion Slerp(Quaternion a, Quaternion b, float t);
  static Quaternion Lerp(Quaternion a, Quaternion b, float t);
  // Steps from toward to by at most maxDegreesDelta; negative steps turn away, up to opposite.
  static Quaternion RotateTowards(Quaternion from, Quaternion to, float maxDegreesDelta);

  // Identity for a zero quaternion.
  Quaternion Normalized() const;
};

inline constexpr Quaternion Quaternion::identity{0.0f, 0.0f, 0.0f, 1.0f};

// (a * b) * v == a * (b * v): b is applied first.
inline Quaternion operator*(Quaternion a, Quaternion b) {
  return Quaternion(a.ToGlm() * b.ToGlm());
}

inline Vector3 operator*(Quaternion q, Vector3 v) { return Vector3(q.ToGlm() * v.ToGlm()); }

// q and -q are the same rotation, so both compare equal.
bool operator==(Quaternion a, Quaternion b);

}  // namespace engine
