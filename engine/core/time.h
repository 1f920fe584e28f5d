#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

namespace engine {

// A World's clocks. Frame time is advanced only by World::Step, so runs are repeatable; the wall
// clock reads the system clock unless a test or tool replaces it.
class Time {
 public:
  using WallClock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr float kDefaultFixedDeltaTime = 0.02f;
  // The longest scaled frame time one frame may take, however long the frame was.
  static constexpr float kMaximumDeltaTime = 1.0f / 3.0f;

  // Scaled time of the current frame; inside a fixed step, the fixed step length.
  float DeltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
  float UnscaledDeltaTime() const { return unscaledDeltaTime_; }
  double TimeSinceStart() const { return time_; }
  double UnscaledTime() const { return unscaledTime_; }
  // Accumulated unscaled frame time; deterministic, unlike the wall clock.
  double RealtimeSinceStartup() const { return unscaledTime_; }
  double FixedTime() const { return fixedTime_; }
  float FixedDeltaTime() const { return fixedDeltaTime_; }
  void SetFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds; }
  float TimeScale() const { return timeScale_; }
  void SetTimeScale(float scale) { timeScale_ = scale < 0 ? 0 : scale; }
  std::int64_t FrameCount() const { return frameCount_; }

  std::chrono::system_clock::time_point WallClockNow() const;
  void SetWallClock(WallClock clock) { wallClock_ = std::move(clock); }

  // Frame loop only.
  void BeginFrame(float unscaledDelta);
  bool TakeFixedStep();
  void EndFixedSteps() { inFixedStep_ = false; }

 private:
  float deltaTime_ = 0;
  float unscaledDeltaTime_ = 0;
  double time_ = 0;
  double unscaledTime_ = 0;
  double fixedTime_ = 0;
  double fixedAccumulator_ = 0;
  float fixedDeltaTime_ = kDefaultFixedDeltaTime;
  float timeScale_ = 1;
  bool inFixedStep_ = false;
  std::int64_t frameCount_ = 0;
  WallClock wallClock_;
};

}  // namespace engine
