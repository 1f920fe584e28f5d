#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/main_thread_queue.h"
#include "engine/core/paths.h"
#include "engine/core/routine_scheduler.h"
#include "engine/core/scene.h"
#include "engine/core/time.h"

namespace engine {

class Behaviour;
class Component;
class Object;

namespace detail {

// A small number per service type: finding a service is an index, not a hash of its type name.
std::size_t NewServiceId();
template <class T>
std::size_t ServiceId() {
  static const std::size_t id = NewServiceId();
  return id;
}

}  // namespace detail

// One running application: its scenes, clocks, routines, log, paths and services. Nothing of
// an application lives in process globals; what would be static lives in a World service.
//
// Step(dt) runs one frame in this order: main-thread queue and input; network receive; web
// pump, then completed content operations; Start of newly enabled behaviours; fixed steps,
// each followed by its physics step; Update; routines waiting for the next frame; simulation
// (navigation, animation, tweens, particles); LateUpdate; network send; routines waiting for
// the end of the frame; deferred destroys and scene loads.
class World {
 public:
  static constexpr float kDefaultFrameTime = 1.0f / 60.0f;

  // Phases at which engine subsystems plug their own per-frame work into the loop.
  enum class FramePhase {
    Input,
    NetworkReceive,
    WebPump,
    ContentCompletions,
    AfterFixedStep,
    Simulation,
    NetworkSend,
  };
  using HookId = std::uint64_t;

  // The first World made becomes current until it is destroyed.
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  // The World the main thread is stepping; throws std::logic_error when there is none.
  static World& Current();
  static World* CurrentOrNull();

  // Makes a World current for a scope (tests that run several peers switch with it).
  class Scope {
   public:
    explicit Scope(World& world);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

   private:
    World* previous_;
  };

  // The World's one instance of T, made on first use (with the World when T takes it) and
  // destroyed with the World, after its objects, in reverse order of creation.
  template <class T>
  T& Service();
  template <class T>
  T* FindService() const;

  // Throws std::logic_error when called from inside a frame of the same World.
  void Step(float deltaTime = kDefaultFrameTime);
  // Steps frames until `done` holds (tested before each frame) or `maxFrames` frames have run.
  // Stops early when the application quits. Returns whether `done` holds.
  bool RunUntil(const std::function<bool()>& done, int maxFrames,
                float deltaTime = kDefaultFrameTime);

  // Delivers the quit moment to every component once, then stops RunUntil.
  void Quit();
  bool QuitRequested() const { return quitRequested_; }
  // Delivers the pause moment to every component when the state changes.
  void SetPaused(bool paused);
  bool Paused() const { return paused_; }

  Time& GetTime() { return time_; }
  Log& GetLog() { return log_; }
  Paths& GetPaths() { return paths_; }
  MainThreadQueue& GetMainThreadQueue() { return queue_; }
  SceneManager& GetScenes() { return *scenes_; }
  RoutineScheduler& GetRoutines() { return routines_; }

  HookId AddFrameHook(FramePhase phase, std::function<void()> hook);
  void RemoveFrameHook(HookId id);

  // Destroys the object at the end of the frame; until then it stays usable.
  void Destroy(Object& object);
  void DestroyImmediate(Object& object);

  // Runs `work`; an exception becomes one exception log line. Returns false when one was thrown.
  template <class F>
  bool Guarded(F&& work);
  void LogCaught(std::exception_ptr error);

  int NextInstanceId() { return ++lastInstanceId_; }

  // Frame-loop bookkeeping of behaviours (called by scene objects).
  void TrackBehaviour(Behaviour& behaviour);
  void QueueStart(Behaviour& behaviour);

 private:
  struct Hook {
    HookId id;
    FramePhase phase;
    std::function<void()> run;
  };

  void RunHooks(FramePhase phase);
  void RunStarts();
  template <class Moment>
  void ForEachLiveBehaviour(Moment&& moment);
  void ForEachActiveComponent(const std::function<void(Component&)>& moment);
  void RunDeferredDestroys();
  void ReleaseGraveyard();
  void Shutdown();

  MainThreadQueue queue_;
  Log log_;
  Time time_;
  Paths paths_;
  RoutineScheduler routines_;
  std::unique_ptr<SceneManager> scenes_;
  std::vector<std::pair<std::size_t, std::shared_ptr<void>>> services_;  // creation order
  std::vector<void*> serviceIndex_;                                      // by service id
  std::vector<Hook> hooks_;
  HookId nextHookId_ = 1;
  std::vector<std::weak_ptr<Behaviour>> behaviours_;
  std::vector<std::weak_ptr<Behaviour>> pendingStarts_;
  std::vector<std::weak_ptr<Object>> pendingDestroys_;
  // Objects destroyed at once stay allocated until the frame ends, so a moment that destroys
  // its own object can still return through it.
  std::vector<std::shared_ptr<Object>> graveyard_;
  int lastInstanceId_ = 0;
  bool quitRequested_ = false;
  bool paused_ = false;
  bool stepping_ = false;
  bool shutDown_ = false;
};

template <class T>
T& World::Service() {
  if (T* existing = FindService<T>()) return *existing;
  std::shared_ptr<T> made;
  if constexpr (std::is_constructible_v<T, World&>) {
    made = std::make_shared<T>(*this);
  } else {
    made = std::make_shared<T>();
  }
  // Constructing T may itself have made other services; they stay before it.
  const std::size_t id = detail::ServiceId<T>();
  services_.emplace_back(id, made);
  if (serviceIndex_.size() <= id) serviceIndex_.resize(id + 1, nullptr);
  serviceIndex_[id] = made.get();
  return *made;
}

template <class T>
T* World::FindService() const {
  const std::size_t id = detail::ServiceId<T>();
  return id < serviceIndex_.size() ? static_cast<T*>(serviceIndex_[id]) : nullptr;
}

template <class F>
bool World::Guarded(F&& work) {
  try {
    work();
    return true;
  } catch (...) {
    LogCaught(std::current_exception());
    return false;
  }
}

}  // namespace engine
