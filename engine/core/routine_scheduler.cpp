#include "engine/core/routine_scheduler.h"

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

RoutineScheduler::~RoutineScheduler() { StopEverything(); }

RoutineHandle RoutineScheduler::Start(const Behaviour& host, Routine routine) {
  if (!routine.Valid()) return {};
  auto state = std::make_unique<RoutineState>();
  state->id = nextId_++;
  state->scheduler = this;
  state->host = &host;
  state->hostLifetime = host.weak_from_this();
  state->root = std::move(routine);
  state->root.handle_.promise().state = state.get();
  state->leaf = state->root.handle_;
  RoutineState& started = *state;
  states_.push_back(std::move(state));
  Advance(started);
  return RoutineHandle{started.id};
}

// These loops go by index: destroying a routine's frame may start other routines.
void RoutineScheduler::Stop(RoutineHandle handle, const Behaviour& host) {
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->id == handle.id && states_[i]->host == &host) StopState(*states_[i]);
  }
}

void RoutineScheduler::StopAll(const Behaviour& host) {
  for (size_t i = 0; i < states_.size(); ++i) {
    if (states_[i]->host == &host) StopState(*states_[i]);
  }
}

void RoutineScheduler::StopEverything() {
  for (size_t i = 0; i < states_.size(); ++i) StopState(*states_[i]);
  if (currentPass_ == 0) Compact();
}

size_t RoutineScheduler::RunningCount() const {
  size_t count = 0;
  for (const auto& state : states_) count += !state->finished && !state->stopped;
  return count;
}

void RoutineScheduler::Suspend(RoutineState& state, std::coroutine_handle<> leaf,
                               RoutineWait wait) {
  state.leaf = leaf;
  state.wait = std::move(wait);
  state.suspendedFrame = world_.GetTime().FrameCount();
  state.suspendedPass = currentPass_;
}

void RoutineScheduler::Resume(RoutineWait::Phase phase) {
  currentPass_ = ++pass_;
  const std::int64_t frame = world_.GetTime().FrameCount();
  const size_t count = states_.size();
  for (size_t i = 0; i < count; ++i) {
    RoutineState& state = *states_[i];
    if (state.finished || state.stopped || state.running) continue;
    if (!HostCanRun(state)) {
      StopState(state);
      continue;
    }
    if (state.wait.phase != phase) continue;
    bool eligible = phase == RoutineWait::Phase::AfterUpdate ? frame > state.suspendedFrame
                                                             : state.suspendedPass != currentPass_;
    if (!eligible) continue;
    bool ready = false;
    if (!world_.Guarded([&] { ready = !state.wait.ready || state.wait.ready(); })) {
      StopState(state);
      continue;
    }
    if (!ready) continue;
    state.wait = {};
    Advance(state);
  }
  currentPass_ = 0;
  Compact();
}

void RoutineScheduler::Advance(RoutineState& state) {
  World::Scope scope(world_);  // waits read the clock of the routine's own World
  state.running = true;
  state.leaf.resume();
  state.running = false;
  if (state.finished) {
    if (auto error = state.root.handle_.promise().error) world_.LogCaught(error);
    state.root = Routine{};
  }
  if (state.stopped) state.root = Routine{};
}

void RoutineScheduler::StopState(RoutineState& state) {
  state.stopped = true;
  if (!state.running) {
    state.leaf = {};
    state.root = Routine{};
  }
}

bool RoutineScheduler::HostCanRun(const RoutineState& state) const {
  if (state.hostLifetime.expired() || state.host->IsDestroyed()) return false;
  return state.host->GetSceneObject().ActiveInHierarchy();
}

void RoutineScheduler::Compact() {
  std::erase_if(states_, [](const std::unique_ptr<RoutineState>& state) {
    return (state->finished || state->stopped) && !state->running;
  });
}

}  // namespace engine
