#include "engine/core/time.h"

#include <algorithm>

namespace engine {

std::chrono::system_clock::time_point Time::WallClockNow() const {
  return wallClock_ ? wallClock_() : std::chrono::system_clock::now();
}

void Time::BeginFrame(float unscaledDelta) {
  unscaledDelta = std::max(unscaledDelta, 0.0f);
  ++frameCount_;
  unscaledDeltaTime_ = unscaledDelta;
  // A long stall must not turn into a burst of game time; real time is not capped.
  deltaTime_ = std::min(unscaledDelta, kMaximumDeltaTime) * timeScale_;
  unscaledTime_ += unscaledDelta;
  time_ += deltaTime_;
  fixedAccumulator_ += deltaTime_;
}

bool Time::TakeFixedStep() {
  // A small tolerance keeps 0.02 + 0.02 + ... from missing a step to rounding.
  if (fixedDeltaTime_ <= 0 || fixedAccumulator_ + 1e-7 < fixedDeltaTime_) {
    inFixedStep_ = false;
    return false;
  }
  fixedAccumulator_ -= fixedDeltaTime_;
  fixedTime_ += fixedDeltaTime_;
  inFixedStep_ = true;
  return true;
}

}  // namespace engine
