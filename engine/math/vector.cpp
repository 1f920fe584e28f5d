#include "engine/math/vector.h"

#include <cmath>

#include "engine/math/mathf.h"

namespace engine {
namespace {

// Shorter vectors have no trustworthy direction; normalising them would amplify noise or yield NaN.
constexpr float kMinMagnitude = 1e-5f;

template <glm::length_t N>
using Vec = glm::vec<N, float, glm::defaultp>;

template <glm::length_t N>
Vec<N> NormalizedOf(Vec<N> v) {
  const float magnitude = glm::length(v);
  return magnitude < kMinMagnitude ? Vec<N>(0.0f) : v / magnitude;
}

template <glm::length_t N>
Vec<N> LerpUnclampedOf(Vec<N> a, Vec<N> b, float t) {
  return a + (b - a) * t;
}

template <glm::length_t N>
Vec<N> MoveTowardsOf(Vec<N> current, Vec<N> target, float maxDistanceDelta) {
  const Vec<N> delta = target - current;
  const float distance = glm::length(delta);
  if (distance <= maxDistanceDelta || distance == 0.0f) return target;
  return current + delta * (maxDistanceDelta / distance);
}

template <glm::length_t N>
float AngleOf(Vec<N> from, Vec<N> to) {
  const float fromLength = glm::length(from);
  const float toLength = glm::length(to);
  if (fromLength < kMinMagnitude || toLength < kMinMagnitude) return 0.0f;
  // Kahan's form stays accurate near 0 and 180 degrees, where acos of a dot product does not.
  const Vec<N> a = from * toLength;
  const Vec<N> b = to * fromLength;
  return 2.0f * std::atan2(glm::length(a - b), glm::length(a + b)) * Mathf::Rad2Deg;
}

template <glm::length_t N>
Vec<N> ClampMagnitudeOf(Vec<N> v, float maxLength) {
  const float sqrMagnitude = glm::dot(v, v);
  if (sqrMagnitude <= maxLength * maxLength) return v;
  return v * (maxLength / std::sqrt(sqrMagnitude));
}

template <glm::length_t N>
Vec<N> ProjectOf(Vec<N> v, Vec<N> onNormal) {
  const float sqrMagnitude = glm::dot(onNormal, onNormal);
  if (sqrMagnitude < kMinMagnitude * kMinMagnitude) return Vec<N>(0.0f);
  return onNormal * (glm::dot(v, onNormal) / sqrMagnitude);
}

template <glm::length_t N>
bool ApproximatelyOf(Vec<N> a, Vec<N> b, float tolerance) {
  const Vec<N> d = a - b;
  return glm::dot(d, d) <= tolerance * tolerance;
}

}  // namespace

float Vector2::Magnitude() const { return glm::length(ToGlm()); }
Vector2 Vector2::Normalized() const { return Vector2(NormalizedOf(ToGlm())); }
float Vector2::Distance(Vector2 a, Vector2 b) { return glm::distance(a.ToGlm(), b.ToGlm()); }
Vector2 Vector2::Lerp(Vector2 a, Vector2 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector2 Vector2::LerpUnclamped(Vector2 a, Vector2 b, float t) {
  return Vector2(LerpUnclampedOf(a.ToGlm(), b.ToGlm(), t));
}
Vector2 Vector2::MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta) {
  return Vector2(MoveTowardsOf(current.ToGlm(), target.ToGlm(), maxDistanceDelta));
}
float Vector2::Angle(Vector2 from, Vector2 to) { return AngleOf(from.ToGlm(), to.ToGlm()); }
Vector2 Vector2::ClampMagnitude(Vector2 v, float maxLength) {
  return Vector2(ClampMagnitudeOf(v.ToGlm(), maxLength));
}
Vector2 Vector2::Project(Vector2 v, Vector2 onNormal) {
  return Vector2(ProjectOf(v.ToGlm(), onNormal.ToGlm()));
}
Vector2 Vector2::ProjectOnPlane(Vector2 v, Vector2 planeNormal) {
  return v - Project(v, planeNormal);
}
Vector2 Vector2::Min(Vector2 a, Vector2 b) { return Vector2(glm::min(a.ToGlm(), b.ToGlm())); }
Vector2 Vector2::Max(Vector2 a, Vector2 b) { return Vector2(glm::max(a.ToGlm(), b.ToGlm())); }
bool Vector2::Approximately(Vector2 a, Vector2 b, float tolerance) {
  return ApproximatelyOf(a.ToGlm(), b.ToGlm(), tolerance);
}

float Vector3::Magnitude() const { return glm::length(ToGlm()); }
Vector3 Vector3::Normalized() const { return Vector3(NormalizedOf(ToGlm())); }
float Vector3::Distance(Vector3 a, Vector3 b) { return glm::distance(a.ToGlm(), b.ToGlm()); }
Vector3 Vector3::Lerp(Vector3 a, Vector3 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector3 Vector3::LerpUnclamped(Vector3 a, Vector3 b, float t) {
  return Vector3(LerpUnclampedOf(a.ToGlm(), b.ToGlm(), t));
}
Vector3 Vector3::MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta) {
  return Vector3(MoveTowardsOf(current.ToGlm(), target.ToGlm(), maxDistanceDelta));
}
float Vector3::Angle(Vector3 from, Vector3 to) { return AngleOf(from.ToGlm(), to.ToGlm()); }
float Vector3::SignedAngle(Vector3 from, Vector3 to, Vector3 axis) {
  const float angle = Angle(from, to);
  return Dot(axis, Cross(from, to)) < 0.0f ? -angle : angle;
}
Vector3 Vector3::ClampMagnitude(Vector3 v, float maxLength) {
  return Vector3(ClampMagnitudeOf(v.ToGlm(), maxLength));
}
Vector3 Vector3::Project(Vector3 v, Vector3 onNormal) {
  return Vector3(ProjectOf(v.ToGlm(), onNormal.ToGlm()));
}
Vector3 Vector3::ProjectOnPlane(Vector3 v, Vector3 planeNormal) {
  return v - Project(v, planeNormal);
}
Vector3 Vector3::Min(Vector3 a, Vector3 b) { return Vector3(glm::min(a.ToGlm(), b.ToGlm())); }
Vector3 Vector3::Max(Vector3 a, Vector3 b) { return Vector3(glm::max(a.ToGlm(), b.ToGlm())); }
bool Vector3::Approximately(Vector3 a, Vector3 b, float tolerance) {
  return ApproximatelyOf(a.ToGlm(), b.ToGlm(), tolerance);
}

float Vector4::Magnitude() const { return glm::length(ToGlm()); }
Vector4 Vector4::Normalized() const { return Vector4(NormalizedOf(ToGlm())); }
float Vector4::Distance(Vector4 a, Vector4 b) { return glm::distance(a.ToGlm(), b.ToGlm()); }
Vector4 Vector4::Lerp(Vector4 a, Vector4 b, float t) {
  return LerpUnclamped(a, b, Mathf::Clamp01(t));
}
Vector4 Vector4::LerpUnclamped(Vector4 a, Vector4 b, float t) {
  return Vector4(LerpUnclampedOf(a.ToGlm(), b.ToGlm(), t));
}
Vector4 Vector4::MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta) {
  return Vector4(MoveTowardsOf(current.ToGlm(), target.ToGlm(), maxDistanceDelta));
}
float Vector4::Angle(Vector4 from, Vector4 to) { return AngleOf(from.ToGlm(), to.ToGlm()); }
Vector4 Vector4::ClampMagnitude(Vector4 v, float maxLength) {
  return Vector4(ClampMagnitudeOf(v.ToGlm(), maxLength));
}
Vector4 Vector4::Project(Vector4 v, Vector4 onNormal) {
  return Vector4(ProjectOf(v.ToGlm(), onNormal.ToGlm()));
}
Vector4 Vector4::ProjectOnPlane(Vector4 v, Vector4 planeNormal) {
  return v - Project(v, planeNormal);
}
Vector4 Vector4::Min(Vector4 a, Vector4 b) { return Vector4(glm::min(a.ToGlm(), b.ToGlm())); }
Vector4 Vector4::Max(Vector4 a, Vector4 b) { return Vector4(glm::max(a.ToGlm(), b.ToGlm())); }
bool Vector4::Approximately(Vector4 a, Vector4 b, float tolerance) {
  return ApproximatelyOf(a.ToGlm(), b.ToGlm(), tolerance);
}

}  // namespace engine
