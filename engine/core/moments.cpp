#include "engine/core/moments.h"

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

template <class F>
void Guard(Component& component, F&& moment) {
  World& world = component.GetWorld();
  World::Scope scope(world);
  world.Guarded(std::forward<F>(moment));
}

void StopRoutinesOf(Component& component) {
  if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
    component.GetWorld().GetRoutines().StopAll(*behaviour);
  }
}

}  // namespace

void Moments::Refresh(Component& c) {
  if (c.IsDestroyed() || c.destroying_ || !c.owner_ || c.owner_->destroying_) return;
  // A moment may destroy this component or its object; keep both alive until we are done.
  auto keepAlive = c.shared_from_this();
  const SceneObject& owner = *c.owner_;
  if (owner.ActiveInHierarchy() && !c.awoken_) {
    c.awoken_ = true;
    Guard(c, [&] { c.Awake(); });
    if (c.IsDestroyed() || c.destroying_) return;
  }
  if (!owner.ActiveInHierarchy()) StopRoutinesOf(c);
  bool shouldLive = c.awoken_ && owner.ActiveInHierarchy() && c.Enabled();
  if (shouldLive && !c.live_) {
    c.live_ = true;
    Guard(c, [&] { c.OnEnable(); });
    auto* behaviour = dynamic_cast<Behaviour*>(&c);
    if (behaviour && !behaviour->started_ && !behaviour->startQueued_ && !c.destroying_) {
      behaviour->startQueued_ = true;
      c.GetWorld().QueueStart(*behaviour);
    }
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    Guard(c, [&] { c.OnDisable(); });
  }
}

void Moments::Disable(Component& c) {
  c.destroying_ = true;
  StopRoutinesOf(c);
  if (!c.live_) return;
  c.live_ = false;
  Guard(c, [&] { c.OnDisable(); });
}

void Moments::Finish(Component& c) {
  if (c.IsDestroyed()) return;
  c.destroying_ = true;
  if (c.awoken_) {
    c.awoken_ = false;  // OnDestroy runs once, even when it destroys its own object
    StopRoutinesOf(c);
    Guard(c, [&] { c.OnDestroy(); });
  }
  StopRoutinesOf(c);  // routines started by the destruction moments go too
  c.MarkDestroyed();
}

void Moments::Start(Behaviour& b) {
  b.startQueued_ = false;
  if (b.started_ || !b.live_ || b.IsDestroyed()) return;
  b.started_ = true;
  Guard(b, [&] { b.Start(); });
}

void Moments::FixedUpdate(Behaviour& b) {
  Guard(b, [&] { b.FixedUpdate(); });
}
void Moments::Update(Behaviour& b) {
  Guard(b, [&] { b.Update(); });
}
void Moments::LateUpdate(Behaviour& b) {
  Guard(b, [&] { b.LateUpdate(); });
}
void Moments::Pause(Component& c, bool paused) {
  Guard(c, [&] { c.OnApplicationPause(paused); });
}
void Moments::Quit(Component& c) {
  Guard(c, [&] { c.OnApplicationQuit(); });
}

bool Moments::Running(const Behaviour& b) { return b.live_ && b.started_ && !b.IsDestroyed(); }
bool Moments::Destroying(const Component& c) { return c.destroying_ || c.IsDestroyed(); }

}  // namespace engine
