#include "engine/math/mathf.h"

#include <algorithm>
#include <cmath>

namespace engine::Mathf {

float Clamp(float value, float min, float max) { return std::clamp(value, min, max); }

float Clamp01(float value) { return std::clamp(value, 0.0f, 1.0f); }

float Lerp(float a, float b, float t) { return a + (b - a) * Clamp01(t); }

float InverseLerp(float a, float b, float value) {
  return a == b ? 0.0f : Clamp01((value - a) / (b - a));
}

bool Approximately(float a, float b) {
  const float scale = std::max({1.0f, std::abs(a), std::abs(b)});
  return std::abs(b - a) <= 8.0f * Epsilon * scale;
}

float MoveTowards(float current, float target, float maxDelta) {
  const float delta = target - current;
  if (std::abs(delta) <= maxDelta) return target;
  return current + std::copysign(maxDelta, delta);
}

float Repeat(float t, float length) {
  const float wrapped = t - std::floor(t / length) * length;
  // Rounding can land exactly on length (e.g. for tiny negative t); keep the range half-open.
  return wrapped >= length || wrapped < 0.0f ? 0.0f : wrapped + 0.0f;
}

float PingPong(float t, float length) {
  return length - std::abs(Repeat(t, 2.0f * length) - length);
}

float DeltaAngle(float current, float target) {
  const float delta = Repeat(target - current, 360.0f);
  return delta > 180.0f ? delta - 360.0f : delta;
}

float LerpAngle(float a, float b, float t) { return a + DeltaAngle(a, b) * Clamp01(t); }

float SmoothDamp(float current, float target, float& currentVelocity, float smoothTime,
                 float deltaTime, float maxSpeed) {
  smoothTime = std::max(0.0001f, smoothTime);
  const float omega = 2.0f / smoothTime;
  const float x = omega * deltaTime;
  // Cheap approximation of exp(-x), accurate for the step sizes of a frame loop.
  const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
  const float maxChange = maxSpeed * smoothTime;
  const float change = std::clamp(current - target, -maxChange, maxChange);
  const float clampedTarget = current - change;
  const float temp = (currentVelocity + omega * change) * deltaTime;
  currentVelocity = (currentVelocity - omega * temp) * decay;
  float output = clampedTarget + (change + temp) * decay;
  if ((target - current > 0.0f) == (output > target)) {
    output = target;
    currentVelocity = 0.0f;
  }
  return output;
}

}  // namespace engine::Mathf
