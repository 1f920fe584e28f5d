#pragma once

#include <limits>
#include <numbers>

namespace engine::Mathf {

inline constexpr float Deg2Rad = std::numbers::pi_v<float> / 180.0f;
inline constexpr float Rad2Deg = 180.0f / std::numbers::pi_v<float>;
// Machine epsilon: the relative spacing of floats around 1.
inline constexpr float Epsilon = std::numeric_limits<float>::epsilon();

float Clamp(float value, float min, float max);
float Clamp01(float value);

// Interpolates from a to b with t clamped to [0, 1].
float Lerp(float a, float b, float t);
// Where value lies between a and b, clamped to [0, 1]; 0 when a == b.
float InverseLerp(float a, float b, float value);

// True when a and b differ by at most a few ulps of the larger magnitude (or of 1 near zero).
bool Approximately(float a, float b);

// Moves current toward target by at most maxDelta without overshooting.
float MoveTowards(float current, float target, float maxDelta);

// Wraps t into [0, length); length must be positive.
float Repeat(float t, float length);
// Bounces t back and forth between 0 and length; length must be positive.
float PingPong(float t, float length);

// Shortest signed difference from current to target in degrees, in (-180, 180].
float DeltaAngle(float current, float target);
// Interpolates angles in degrees along the shortest way, t clamped to [0, 1].
float LerpAngle(float a, float b, float t);

// Critically damped spring toward target that reaches it in roughly smoothTime seconds and
// never overshoots; currentVelocity carries state between calls.
float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float deltaTime, float maxSpeed = std::numeric_limits<float>::infinity());

}  // namespace engine::Mathf
