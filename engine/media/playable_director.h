#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "engine/core/component.h"

namespace engine {

enum class PlayState { Paused = 0, Playing = 1 };
// What playing does at the end of the timeline: stay on its last moment, start over, or stop.
enum class DirectorWrapMode { Hold = 0, Loop = 1, None = 2 };

// Plays a timeline of `duration` seconds as data: its time runs with the game clock while
// playing, and each evaluation records the moment the timeline's state was taken at.
class PlayableDirector : public Behaviour {
  ENGINE_COMPONENT(PlayableDirector)

 public:
  using StoppedListener = std::function<void(PlayableDirector&)>;

  double Time() const { return time_; }
  void SetTime(double seconds) { time_ = seconds; }
  double Duration() const { return duration_; }
  void SetDuration(double seconds) { duration_ = seconds; }
  DirectorWrapMode ExtrapolationMode() const { return static_cast<DirectorWrapMode>(wrapMode_); }
  void SetExtrapolationMode(DirectorWrapMode mode) { wrapMode_ = static_cast<int>(mode); }
  bool PlayOnAwake() const { return playOnAwake_; }
  void SetPlayOnAwake(bool value) { playOnAwake_ = value; }
  PlayState State() const { return playing_ ? PlayState::Playing : PlayState::Paused; }

  // Plays from the current time, and evaluates it.
  void Play();
  void Pause() { playing_ = false; }
  void Resume();
  // Ends playback: the time goes back to 0 and, when it had been played, the stopped listeners
  // hear of it.
  void Stop();
  // Takes the timeline's state at the current time.
  void Evaluate() { evaluatedTime_ = time_; }
  // The time of the last evaluation; none before the first.
  std::optional<double> EvaluatedTime() const { return evaluatedTime_; }

  // Called when playback stops, by Stop or at the end without wrapping, in the order added.
  void AddStoppedListener(StoppedListener listener);

  void Fields(FieldSink& sink) override;

 protected:
  void Awake() override;
  void Update() override;

 private:
  double time_ = 0.0;
  double duration_ = 0.0;
  int wrapMode_ = static_cast<int>(DirectorWrapMode::Hold);
  bool playOnAwake_ = true;
  bool playing_ = false;
  bool played_ = false;  // since the last stop
  std::optional<double> evaluatedTime_;
  std::vector<StoppedListener> stopped_;
};

}  // namespace engine
