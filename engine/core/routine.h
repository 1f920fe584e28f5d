#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>

namespace engine {

class Behaviour;
class RoutineScheduler;
struct RoutineState;

// Identifies a started routine, for StopRoutine.
struct RoutineHandle {
  std::uint64_t id = 0;
  explicit operator bool() const { return id != 0; }
};

// When a suspended routine may go on: at a point of the frame, once `ready` holds.
struct RoutineWait {
  enum class Phase { AfterUpdate, EndOfFrame };
  Phase phase = Phase::AfterUpdate;
  std::function<bool()> ready;  // empty: ready as soon as the phase comes
};

// A resumable per-frame routine: a coroutine that co_awaits NextFrame(), EndOfFrame(),
// Seconds(t), SecondsRealtime(t), Until(pred) or another Routine. A Routine does nothing until
// it is started on a host (Behaviour::StartRoutine) or awaited by a running routine.
// Parameters taken by reference must outlive the routine: take them by value unless the
// caller's object outlives the routine's host.
class Routine {
 public:
  struct promise_type;
  using Handle = std::coroutine_handle<promise_type>;

  struct FinalAwaiter {
    bool await_ready() noexcept { return false; }
    std::coroutine_handle<> await_suspend(Handle finished) noexcept;
    void await_resume() noexcept {}
  };

  struct promise_type {
    RoutineState* state = nullptr;         // the started routine this frame runs in
    std::coroutine_handle<> continuation;  // the routine awaiting this one, if any
    std::exception_ptr error;

    Routine get_return_object() { return Routine(Handle::from_promise(*this)); }
    std::suspend_always initial_suspend() noexcept { return {}; }
    FinalAwaiter final_suspend() noexcept { return {}; }
    void return_void() {}
    void unhandled_exception() { error = std::current_exception(); }
  };

  // A nested routine runs at once, inside the awaiting routine; the awaiting routine goes on
  // when it finishes, and its exception, if any, is raised in the awaiting routine.
  struct ChildAwaiter {
    Handle child;
    bool await_ready() const { return !child || child.done(); }
    std::coroutine_handle<> await_suspend(Handle parent);
    void await_resume() const;
  };

  Routine() = default;
  Routine(Routine&& other) noexcept : handle_(std::exchange(other.handle_, {})) {}
  Routine& operator=(Routine&& other) noexcept;
  ~Routine();

  bool Valid() const { return static_cast<bool>(handle_); }
  bool Done() const { return handle_ && handle_.done(); }
  ChildAwaiter operator co_await() && { return ChildAwaiter{handle_}; }

 private:
  friend class RoutineScheduler;
  explicit Routine(Handle handle) : handle_(handle) {}
  Handle handle_;
};

// Suspends the awaiting routine until its wait is over.
class WaitAwaiter {
 public:
  explicit WaitAwaiter(RoutineWait wait, std::function<bool()> readyNow = {})
      : wait_(std::move(wait)), readyNow_(std::move(readyNow)) {}
  bool await_ready() const { return readyNow_ && readyNow_(); }
  void await_suspend(Routine::Handle waiting);
  void await_resume() const {}

 private:
  RoutineWait wait_;
  std::function<bool()> readyNow_;
};

// Goes on after the next frame's Update.
WaitAwaiter NextFrame();
// Goes on at the end of this frame (of the next one when already there).
WaitAwaiter EndOfFrame();
// Goes on after Update once this much scaled time has passed.
WaitAwaiter Seconds(float seconds);
// The same in unscaled time.
WaitAwaiter SecondsRealtime(float seconds);
// Goes on at once when `condition` already holds, else after the first Update at which it does.
WaitAwaiter Until(std::function<bool()> condition);

// The scheduler's record of one started routine.
struct RoutineState {
  std::uint64_t id = 0;
  RoutineScheduler* scheduler = nullptr;
  const Behaviour* host = nullptr;
  std::weak_ptr<const void> hostLifetime;
  Routine root;
  std::coroutine_handle<> leaf;  // the innermost routine, suspended on `wait`
  RoutineWait wait;
  std::int64_t suspendedFrame = 0;
  std::uint64_t suspendedPass = 0;
  bool finished = false;
  bool stopped = false;
  bool running = false;
};

}  // namespace engine
