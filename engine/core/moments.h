#pragma once

namespace engine {

class Behaviour;
class Component;

// Runs a component's moments in the order the engine promises. Internal to the core: scene
// objects and the World call it. Every call is guarded and runs with the component's World
// current.
class Moments {
 public:
  // Brings the component's state in line with its object's activity and its own switch:
  // creation on first activity, then enable or disable as needed. Does nothing once the
  // component's destruction has begun.
  static void Refresh(Component& component);
  // Marks the component as being destroyed, then disables it when enabled.
  static void Disable(Component& component);
  // The destruction moment (when created), once, and the destroyed mark.
  static void Finish(Component& component);

  static void Start(Behaviour& behaviour);
  static void FixedUpdate(Behaviour& behaviour);
  static void Update(Behaviour& behaviour);
  static void LateUpdate(Behaviour& behaviour);
  static void Pause(Component& component, bool paused);
  static void Quit(Component& component);

  // Enabled and past its Start: due for the per-frame moments.
  static bool Running(const Behaviour& behaviour);
  static bool Destroying(const Component& component);
};

}  // namespace engine
