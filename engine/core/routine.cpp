#include "engine/core/routine.h"

#include <stdexcept>

#include "engine/core/routine_scheduler.h"
#include "engine/core/world.h"

namespace engine {

std::coroutine_handle<> Routine::FinalAwaiter::await_suspend(Handle finished) noexcept {
  promise_type& promise = finished.promise();
  if (promise.continuation) return promise.continuation;
  if (promise.state) promise.state->finished = true;
  return std::noop_coroutine();
}

std::coroutine_handle<> Routine::ChildAwaiter::await_suspend(Handle parent) {
  child.promise().continuation = parent;
  child.promise().state = parent.promise().state;
  return child;
}

void Routine::ChildAwaiter::await_resume() const {
  if (child && child.promise().error) std::rethrow_exception(child.promise().error);
}

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (handle_) handle_.destroy();
    handle_ = std::exchange(other.handle_, {});
  }
  return *this;
}

Routine::~Routine() {
  if (handle_) handle_.destroy();
}

void WaitAwaiter::await_suspend(Routine::Handle waiting) {
  RoutineState* state = waiting.promise().state;
  if (!state) throw std::logic_error("A routine can only wait once it has been started on a host");
  state->scheduler->Suspend(*state, waiting, std::move(wait_));
}

WaitAwaiter NextFrame() { return WaitAwaiter(RoutineWait{RoutineWait::Phase::AfterUpdate, {}}); }

WaitAwaiter EndOfFrame() { return WaitAwaiter(RoutineWait{RoutineWait::Phase::EndOfFrame, {}}); }

WaitAwaiter Seconds(float seconds) {
  const Time& time = World::Current().GetTime();
  double deadline = time.TimeSinceStart() + seconds;
  return WaitAwaiter(RoutineWait{RoutineWait::Phase::AfterUpdate,
                                 [&time, deadline] { return time.TimeSinceStart() >= deadline; }});
}

WaitAwaiter SecondsRealtime(float seconds) {
  const Time& time = World::Current().GetTime();
  double deadline = time.UnscaledTime() + seconds;
  return WaitAwaiter(RoutineWait{RoutineWait::Phase::AfterUpdate,
                                 [&time, deadline] { return time.UnscaledTime() >= deadline; }});
}

WaitAwaiter Until(std::function<bool()> condition) {
  return WaitAwaiter(RoutineWait{RoutineWait::Phase::AfterUpdate, condition}, condition);
}

}  // namespace engine
