#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/routine.h"

namespace engine {

class World;

// Runs a World's routines in start order at the frame's two routine points.
class RoutineScheduler {
 public:
  explicit RoutineScheduler(World& world) : world_(world) {}
  ~RoutineScheduler();

  RoutineHandle Start(const Behaviour& host, Routine routine);
  // Stops the routine when `host` started it.
  void Stop(RoutineHandle handle, const Behaviour& host);
  void StopAll(const Behaviour& host);
  void StopEverything();

  // Resumes every routine whose wait at this phase is over; routines that wait again, and
  // routines started meanwhile, go on at a later pass.
  void Resume(RoutineWait::Phase phase);
  size_t RunningCount() const;

  void Suspend(RoutineState& state, std::coroutine_handle<> leaf, RoutineWait wait);

 private:
  void Advance(RoutineState& state);
  void StopState(RoutineState& state);
  bool HostCanRun(const RoutineState& state) const;
  void Compact();

  World& world_;
  std::vector<std::unique_ptr<RoutineState>> states_;
  std::uint64_t nextId_ = 1;
  std::uint64_t pass_ = 0;
  std::uint64_t currentPass_ = 0;  // 0 outside a pass
};

}  // namespace engine
