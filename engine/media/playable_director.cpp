#include "engine/media/playable_director.h"

#include <cmath>
#include <utility>

#include "engine/core/world.h"

namespace engine {

void PlayableDirector::Play() {
  playing_ = true;
  played_ = true;
  Evaluate();
}

void PlayableDirector::Resume() {
  if (played_) playing_ = true;
}

void PlayableDirector::Stop() {
  const bool wasPlayed = played_;
  playing_ = false;
  played_ = false;
  time_ = 0.0;
  if (!wasPlayed) return;
  // A listener may add listeners or stop again; it hears only of this stop.
  const auto listeners = stopped_;
  for (const auto& listener : listeners) GetWorld().Guarded([&] { listener(*this); });
}

void PlayableDirector::AddStoppedListener(StoppedListener listener) {
  if (listener) stopped_.push_back(std::move(listener));
}

void PlayableDirector::Awake() {
  if (playOnAwake_) Play();
}

void PlayableDirector::Update() {
  if (!playing_) return;
  time_ += GetWorld().GetTime().DeltaTime();
  if (time_ >= duration_) {
    switch (ExtrapolationMode()) {
      case DirectorWrapMode::Hold:
        time_ = duration_;
        break;
      case DirectorWrapMode::Loop:
        time_ = duration_ > 0.0 ? std::fmod(time_, duration_) : 0.0;
        break;
      case DirectorWrapMode::None:
        Stop();
        return;
    }
  }
  Evaluate();
}

void PlayableDirector::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("initialTime", time_);
  sink("duration", duration_);
  sink("extrapolationMode", wrapMode_);
  sink("playOnAwake", playOnAwake_);
}

}  // namespace engine
