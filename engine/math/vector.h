#pragma once

#include <cassert>
#include <glm/glm.hpp>

namespace engine {

struct Vector3;
struct Vector4;

struct Vector2 {
  float x = 0.0f;
  float y = 0.0f;

  static const Vector2 zero;
  static const Vector2 one;
  static const Vector2 up;
  static const Vector2 down;
  static const Vector2 left;
  static const Vector2 right;

  constexpr Vector2() = default;
  constexpr Vector2(float x, float y) : x(x), y(y) {}
  explicit constexpr Vector2(const glm::vec2& v) : x(v.x), y(v.y) {}
  // Drops z.
  explicit constexpr Vector2(const Vector3& v);

  glm::vec2 ToGlm() const { return {x, y}; }

  float& operator[](int i) {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 2);
    return i == 0 ? x : y;
  }

  float Magnitude() const;
  float SqrMagnitude() const { return x * x + y * y; }
  // Zero for vectors too short to have a meaningful direction.
  Vector2 Normalized() const;
  void Normalize() { *this = Normalized(); }

  static float Dot(Vector2 a, Vector2 b) { return a.x * b.x + a.y * b.y; }
  static Vector2 Scale(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }
  static float Distance(Vector2 a, Vector2 b);
  static Vector2 Lerp(Vector2 a, Vector2 b, float t);
  static Vector2 LerpUnclamped(Vector2 a, Vector2 b, float t);
  static Vector2 MoveTowards(Vector2 current, Vector2 target, float maxDistanceDelta);
  // Unsigned, in degrees; zero if either vector is too short.
  static float Angle(Vector2 from, Vector2 to);
  static Vector2 ClampMagnitude(Vector2 v, float maxLength);
  static Vector2 Project(Vector2 v, Vector2 onNormal);
  static Vector2 ProjectOnPlane(Vector2 v, Vector2 planeNormal);
  static Vector2 Min(Vector2 a, Vector2 b);
  static Vector2 Max(Vector2 a, Vector2 b);
  static bool Approximately(Vector2 a, Vector2 b, float tolerance = 1e-5f);
};

struct Vector3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  static const Vector3 zero;
  static const Vector3 one;
  static const Vector3 up;
  static const Vector3 down;
  static const Vector3 left;
  static const Vector3 right;
  static const Vector3 forward;
  static const Vector3 back;

  constexpr Vector3() = default;
  constexpr Vector3(float x, float y, float z) : x(x), y(y), z(z) {}
  explicit constexpr Vector3(const glm::vec3& v) : x(v.x), y(v.y), z(v.z) {}
  // Sets z to zero.
  explicit constexpr Vector3(const Vector2& v) : x(v.x), y(v.y) {}
  // Drops w.
  explicit constexpr Vector3(const Vector4& v);

  glm::vec3 ToGlm() const { return {x, y, z}; }

  float& operator[](int i) {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 3);
    return i == 0 ? x : (i == 1 ? y : z);
  }

  float Magnitude() const;
  float SqrMagnitude() const { return x * x + y * y + z * z; }
  // Zero for vectors too short to have a meaningful direction.
  Vector3 Normalized() const;
  void Normalize() { *this = Normalized(); }

  static float Dot(Vector3 a, Vector3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
  // With left-handed axes, Cross(right, up) == forward.
  static Vector3 Cross(Vector3 a, Vector3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
  }
  static Vector3 Scale(Vector3 a, Vector3 b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
  static float Distance(Vector3 a, Vector3 b);
  static Vector3 Lerp(Vector3 a, Vector3 b, float t);
  static Vector3 LerpUnclamped(Vector3 a, Vector3 b, float t);
  static Vector3 MoveTowards(Vector3 current, Vector3 target, float maxDistanceDelta);
  // Unsigned, in degrees; zero if either vector is too short.
  static float Angle(Vector3 from, Vector3 to);
  // Positive when turning from toward to is a positive rotation about axis, as in AngleAxis.
  static float SignedAngle(Vector3 from, Vector3 to, Vector3 axis);
  static Vector3 ClampMagnitude(Vector3 v, float maxLength);
  static Vector3 Project(Vector3 v, Vector3 onNormal);
  static Vector3 ProjectOnPlane(Vector3 v, Vector3 planeNormal);
  static Vector3 Min(Vector3 a, Vector3 b);
  static Vector3 Max(Vector3 a, Vector3 b);
  static bool Approximately(Vector3 a, Vector3 b, float tolerance = 1e-5f);
};

struct Vector4 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;
  float w = 0.0f;

  static const Vector4 zero;
  static const Vector4 one;

  constexpr Vector4() = default;
  constexpr Vector4(float x, float y, float z, float w) : x(x), y(y), z(z), w(w) {}
  explicit constexpr Vector4(const glm::vec4& v) : x(v.x), y(v.y), z(v.z), w(v.w) {}
  // Sets w to zero.
  explicit constexpr Vector4(const Vector3& v) : x(v.x), y(v.y), z(v.z) {}

  glm::vec4 ToGlm() const { return {x, y, z, w}; }

  float& operator[](int i) {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }
  float operator[](int i) const {
    assert(i >= 0 && i < 4);
    return i == 0 ? x : (i == 1 ? y : (i == 2 ? z : w));
  }

  float Magnitude() const;
  float SqrMagnitude() const { return x * x + y * y + z * z + w * w; }
  // Zero for vectors too short to have a meaningful direction.
  Vector4 Normalized() const;
  void Normalize() { *this = Normalized(); }

  static float Dot(Vector4 a, Vector4 b) { return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w; }
  static Vector4 Scale(Vector4 a, Vector4 b) {
    return {a.x * b.x, a.y * b.y, a.z * b.z, a.w * b.w};
  }
  static float Distance(Vector4 a, Vector4 b);
  static Vector4 Lerp(Vector4 a, Vector4 b, float t);
  static Vector4 LerpUnclamped(Vector4 a, Vector4 b, float t);
  static Vector4 MoveTowards(Vector4 current, Vector4 target, float maxDistanceDelta);
  // Unsigned, in degrees; zero if either vector is too short.
  static float Angle(Vector4 from, Vector4 to);
  static Vector4 ClampMagnitude(Vector4 v, float maxLength);
  static Vector4 Project(Vector4 v, Vector4 onNormal);
  static Vector4 ProjectOnPlane(Vector4 v, Vector4 planeNormal);
  static Vector4 Min(Vector4 a, Vector4 b);
  static Vector4 Max(Vector4 a, Vector4 b);
  static bool Approximately(Vector4 a, Vector4 b, float tolerance = 1e-5f);
};

constexpr Vector2::Vector2(const Vector3& v) : x(v.x), y(v.y) {}
constexpr Vector3::Vector3(const Vector4& v) : x(v.x), y(v.y), z(v.z) {}

inline constexpr Vector2 Vector2::zero{0.0f, 0.0f};
inline constexpr Vector2 Vector2::one{1.0f, 1.0f};
inline constexpr Vector2 Vector2::up{0.0f, 1.0f};
inline constexpr Vector2 Vector2::down{0.0f, -1.0f};
inline constexpr Vector2 Vector2::left{-1.0f, 0.0f};
inline constexpr Vector2 Vector2::right{1.0f, 0.0f};

inline constexpr Vector3 Vector3::zero{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::one{1.0f, 1.0f, 1.0f};
inline constexpr Vector3 Vector3::up{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::down{0.0f, -1.0f, 0.0f};
inline constexpr Vector3 Vector3::left{-1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::right{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::forward{0.0f, 0.0f, 1.0f};
inline constexpr Vector3 Vector3::back{0.0f, 0.0f, -1.0f};

inline constexpr Vector4 Vector4::zero{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Vector4 Vector4::one{1.0f, 1.0f, 1.0f, 1.0f};

inline Vector2 operator+(Vector2 a, Vector2 b) { return {a.x + b.x, a.y + b.y}; }
inline Vector2 operator-(Vector2 a, Vector2 b) { return {a.x - b.x, a.y - b.y}; }
inline Vector2 operator-(Vector2 v) { return {-v.x, -v.y}; }
inline Vector2 operator*(Vector2 v, float s) { return {v.x * s, v.y * s}; }
inline Vector2 operator*(float s, Vector2 v) { return v * s; }
inline Vector2 operator/(Vector2 v, float s) { return {v.x / s, v.y / s}; }
inline bool operator==(Vector2 a, Vector2 b) { return a.x == b.x && a.y == b.y; }

inline Vector3 operator+(Vector3 a, Vector3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vector3 operator-(Vector3 a, Vector3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vector3 operator-(Vector3 v) { return {-v.x, -v.y, -v.z}; }
inline Vector3 operator*(Vector3 v, float s) { return {v.x * s, v.y * s, v.z * s}; }
inline Vector3 operator*(float s, Vector3 v) { return v * s; }
inline Vector3 operator/(Vector3 v, float s) { return {v.x / s, v.y / s, v.z / s}; }
inline bool operator==(Vector3 a, Vector3 b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

inline Vector4 operator+(Vector4 a, Vector4 b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z, a.w + b.w};
}
inline Vector4 operator-(Vector4 a, Vector4 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
inline Vector4 operator-(Vector4 v) { return {-v.x, -v.y, -v.z, -v.w}; }
inline Vector4 operator*(Vector4 v, float s) { return {v.x * s, v.y * s, v.z * s, v.w * s}; }
inline Vector4 operator*(float s, Vector4 v) { return v * s; }
inline Vector4 operator/(Vector4 v, float s) { return {v.x / s, v.y / s, v.z / s, v.w / s}; }
inline bool operator==(Vector4 a, Vector4 b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
}

}  // namespace engine
