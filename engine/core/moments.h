#pragma once

namespace engine {

class Behaviour;
class Component;

// Runs a component's moments in the order the engine promises. Internal to the core: scene
// objects and the World call it; every call is guarded.
class Moments {
 public:
  // Brings the component's state in line with its object's activity and its own switch:
  // creation on first activity, then enable or disable as needed.
  static void Refresh(Component& component);
  // Disable (when enabled) without destroying; the first half of destruction.
  static void Disable(Component& component);
  // Destruction moment (when created) and the destroyed mark.
  static void Finish(Component& component);

  static void Start(Component& component);
  static void FixedUpdate(Component& component);
  static void Update(Component& component);
  static void LateUpdate(Component& component);
  static void Pause(Component& component, bool paused);
  static void Quit(Component& component);

  static bool Started(const Component& component);
  static bool Live(const Component& component);
};

}  // namespace engine
