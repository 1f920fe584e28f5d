#include "engine/core/world.h"

#include <atomic>
#include <stdexcept>

#include "engine/core/component.h"
#include "engine/core/moments.h"
#include "engine/core/scene_object.h"

namespace engine {

std::size_t detail::NewServiceId() {
  static std::atomic<std::size_t> next{0};
  return next++;
}

namespace {
World* gCurrent = nullptr;
}

World::World() : log_(queue_), routines_(*this) {
  if (!gCurrent) gCurrent = this;
  Scope scope(*this);
  scenes_ = std::make_unique<SceneManager>(*this);
}

World::~World() {
  {
    Scope scope(*this);
    Shutdown();
  }
  if (gCurrent == this) gCurrent = nullptr;
}

World& World::Current() {
  if (!gCurrent) throw std::logic_error("No World is current");
  return *gCurrent;
}

World* World::CurrentOrNull() { return gCurrent; }

World::Scope::Scope(World& world) : previous_(gCurrent) { gCurrent = &world; }

World::Scope::~Scope() { gCurrent = previous_; }

void World::Step(float deltaTime) {
  if (stepping_) throw std::logic_error("World::Step was called from inside a frame");
  stepping_ = true;
  struct EndStep {
    bool& stepping;
    ~EndStep() { stepping = false; }
  } endStep{stepping_};
  Scope scope(*this);
  time_.BeginFrame(deltaTime);

  queue_.Drain([this](std::function<void()>& work) { Guarded(work); });
  RunHooks(FramePhase::Input);
  RunHooks(FramePhase::NetworkReceive);
  RunHooks(FramePhase::WebPump);
  RunHooks(FramePhase::ContentCompletions);

  RunStarts();

  while (time_.TakeFixedStep()) {
    ForEachLiveBehaviour([](Behaviour& b) { Moments::FixedUpdate(b); });
    RunHooks(FramePhase::AfterFixedStep);
  }
  time_.EndFixedSteps();

  ForEachLiveBehaviour([](Behaviour& b) { Moments::Update(b); });
  routines_.Resume(RoutineWait::Phase::AfterUpdate);
  RunHooks(FramePhase::Simulation);
  ForEachLiveBehaviour([](Behaviour& b) { Moments::LateUpdate(b); });
  RunHooks(FramePhase::NetworkSend);
  routines_.Resume(RoutineWait::Phase::EndOfFrame);

  RunDeferredDestroys();
  scenes_->ApplyPendingLoads();
  RunDeferredDestroys();
  std::erase_if(behaviours_, [](const std::weak_ptr<Behaviour>& b) {
    auto held = b.lock();
    return !held || held->IsDestroyed();
  });
  ReleaseGraveyard();
}

bool World::RunUntil(const std::function<bool()>& done, int maxFrames, float deltaTime) {
  for (int frame = 0; frame < maxFrames; ++frame) {
    if (done()) return true;
    if (quitRequested_) return false;
    Step(deltaTime);
  }
  return done();
}

void World::Quit() {
  if (quitRequested_) return;
  Scope scope(*this);
  ForEachActiveComponent([](Component& c) { Moments::Quit(c); });
  quitRequested_ = true;
}

void World::SetPaused(bool paused) {
  if (paused_ == paused) return;
  paused_ = paused;
  Scope scope(*this);
  ForEachActiveComponent([paused](Component& c) { Moments::Pause(c, paused); });
}

World::HookId World::AddFrameHook(FramePhase phase, std::function<void()> hook) {
  HookId id = nextHookId_++;
  hooks_.push_back({id, phase, std::move(hook)});
  return id;
}

void World::RemoveFrameHook(HookId id) {
  for (auto& hook : hooks_) {
    if (hook.id == id) hook.run = nullptr;
  }
}

void World::RunHooks(FramePhase phase) {
  // Hooks added during the pass first run at the next one.
  const size_t count = hooks_.size();
  for (size_t i = 0; i < count; ++i) {
    if (hooks_[i].phase != phase || !hooks_[i].run) continue;
    auto run = hooks_[i].run;  // a hook may add hooks
    Guarded(run);
  }
  std::erase_if(hooks_, [](const Hook& hook) { return !hook.run; });
}

void World::Destroy(Object& object) {
  if (object.IsDestroyed()) return;
  object.destroyPending_ = true;
  pendingDestroys_.push_back(object.weak_from_this());
}

void World::DestroyImmediate(Object& object) {
  if (object.IsDestroyed()) return;
  graveyard_.push_back(object.shared_from_this());
  Scope scope(*this);
  object.DestroyNow();
}

void World::RunDeferredDestroys() {
  // Destruction moments may ask for more destroys; those run in this frame too.
  while (!pendingDestroys_.empty()) {
    auto batch = std::move(pendingDestroys_);
    pendingDestroys_.clear();
    for (auto& weak : batch) {
      if (auto object = weak.lock()) DestroyImmediate(*object);
    }
  }
}

void World::ReleaseGraveyard() {
  // Freeing an object may destroy others at once (an asset that owns a template); free in
  // rounds until nothing more is buried.
  while (!graveyard_.empty()) {
    auto dead = std::move(graveyard_);
    graveyard_.clear();
  }
}

void World::LogCaught(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& caught) {
    log_.Exception(caught);
  } catch (...) {
    log_.Exception("Unknown exception");
  }
}

void World::TrackBehaviour(Behaviour& behaviour) {
  behaviours_.push_back(std::static_pointer_cast<Behaviour>(behaviour.shared_from_this()));
}

void World::QueueStart(Behaviour& behaviour) {
  pendingStarts_.push_back(std::static_pointer_cast<Behaviour>(behaviour.shared_from_this()));
}

void World::RunStarts() {
  // Behaviours enabled by a Start run their own Start in this frame as well.
  for (size_t i = 0; i < pendingStarts_.size(); ++i) {
    if (auto behaviour = pendingStarts_[i].lock()) Moments::Start(*behaviour);
  }
  pendingStarts_.clear();
}

template <class Moment>
void World::ForEachLiveBehaviour(Moment&& moment) {
  // Behaviours added during the pass wait for their Start in the next frame.
  const size_t count = behaviours_.size();
  for (size_t i = 0; i < count; ++i) {
    auto behaviour = behaviours_[i].lock();
    if (behaviour && Moments::Running(*behaviour)) moment(*behaviour);
  }
}

void World::ForEachActiveComponent(const std::function<void(Component&)>& moment) {
  for (const Ref<SceneObject>& root : scenes_->AllRootObjects()) {
    if (!root) continue;
    auto components = root->GetComponentsInChildren<Component>(false);
    for (auto& component : components) {
      if (auto held = component.Lock()) moment(*held);
    }
  }
}

void World::Shutdown() {
  if (shutDown_) return;
  shutDown_ = true;
  Quit();
  scenes_->DestroyEverything();
  RunDeferredDestroys();
  routines_.StopEverything();
  ReleaseGraveyard();
  // Services go after the objects that may use them, newest first; each can still reach the
  // older ones while it goes.
  while (!services_.empty()) {
    auto [id, service] = std::move(services_.back());
    services_.pop_back();
    serviceIndex_[id] = nullptr;
    service.reset();
  }
  scenes_.reset();
}

}  // namespace engine
