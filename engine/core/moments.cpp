#include "engine/core/moments.h"

#include "engine/core/component.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

namespace {

template <class F>
void Guard(Component& component, F&& moment) {
  component.GetWorld().Guarded(std::forward<F>(moment));
}

void StopRoutinesOf(Component& component) {
  if (auto* behaviour = dynamic_cast<Behaviour*>(&component)) {
    component.GetWorld().GetRoutines().StopAll(*behaviour);
  }
}

}  // namespace

void Moments::Refresh(Component& c) {
  if (c.IsDestroyed() || !c.owner_) return;
  const SceneObject& owner = *c.owner_;
  if (owner.ActiveInHierarchy() && !c.awoken_) {
    c.awoken_ = true;
    Guard(c, [&] { c.Awake(); });
    if (c.IsDestroyed()) return;
  }
  if (!owner.ActiveInHierarchy()) StopRoutinesOf(c);
  bool shouldLive = c.awoken_ && owner.ActiveInHierarchy() && c.Enabled();
  if (shouldLive && !c.live_) {
    c.live_ = true;
    Guard(c, [&] { c.OnEnable(); });
    if (!c.started_ && !c.startQueued_ && dynamic_cast<Behaviour*>(&c)) {
      c.startQueued_ = true;
      c.GetWorld().QueueStart(c);
    }
  } else if (!shouldLive && c.live_) {
    c.live_ = false;
    Guard(c, [&] { c.OnDisable(); });
  }
}

void Moments::Disable(Component& c) {
  StopRoutinesOf(c);
  if (!c.live_) return;
  c.live_ = false;
  Guard(c, [&] { c.OnDisable(); });
}

void Moments::Finish(Component& c) {
  if (c.IsDestroyed()) return;
  StopRoutinesOf(c);
  if (c.awoken_) Guard(c, [&] { c.OnDestroy(); });
  c.MarkDestroyed();
}

void Moments::Start(Component& c) {
  c.startQueued_ = false;
  if (c.started_ || !c.live_ || c.IsDestroyed()) return;
  c.started_ = true;
  Guard(c, [&] { c.Start(); });
}

void Moments::FixedUpdate(Component& c) {
  Guard(c, [&] { c.FixedUpdate(); });
}
void Moments::Update(Component& c) {
  Guard(c, [&] { c.Update(); });
}
void Moments::LateUpdate(Component& c) {
  Guard(c, [&] { c.LateUpdate(); });
}
void Moments::Pause(Component& c, bool paused) {
  Guard(c, [&] { c.OnApplicationPause(paused); });
}
void Moments::Quit(Component& c) {
  Guard(c, [&] { c.OnApplicationQuit(); });
}

bool Moments::Started(const Component& c) { return c.started_; }
bool Moments::Live(const Component& c) { return c.live_; }

}  // namespace engine
