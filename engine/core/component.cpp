/*
 * Implements the parts of Component and Behaviour that need the full scene object and World types.
 * A component forwards its name, transform and destruction to its owner, so these calls need one
 * to be set. Behaviours pass enabling on to Moments and routines to the World's scheduler.
 */
#include "engine/core/component.h"

#include "engine/core/moments.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

Transform& Component::GetTransform() const { return owner_->GetTransform(); }

const std::string& Component::Name() const { return owner_->Name(); }

void Component::SetName(std::string name) { owner_->SetName(std::move(name)); }

void Component::DestroyNow() { owner_->DisposeComponent(*this); }

bool Component::IsActiveAndEnabled() const {
  // The owner is tested before it is used, so a component not yet on an object answers false.
  return !IsDestroyed() && owner_ && owner_->ActiveInHierarchy() && Enabled();
}

void Behaviour::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  // Kept last, because a moment run from here may destroy this behaviour. The flag is already set,
  // so such a moment sees the new value.
  Moments::Refresh(*this);
}

RoutineHandle Behaviour::StartRoutine(Routine routine) {
  if (Moments::Destroying(*this)) {
    GetWorld().GetLog().Error("Coroutine couldn't be started because '" + Name() +
                              "' is being destroyed!");
    return {};
  }
  // Only the object's state counts: a disabled behaviour on an active object may still start
  // routines.
  if (!GetSceneObject().ActiveInHierarchy()) {
    GetWorld().GetLog().Error("Coroutine couldn't be started because the game object '" + Name() +
                              "' is inactive!");
    return {};
  }
  return GetWorld().GetRoutines().Start(*this, std::move(routine));
}

void Behaviour::StopRoutine(RoutineHandle handle) { GetWorld().GetRoutines().Stop(handle, *this); }

void Behaviour::StopAllRoutines() { GetWorld().GetRoutines().StopAll(*this); }

}  // namespace engine
