#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/core/fields.h"
#include "engine/core/object.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"

namespace engine {

class ComponentFactory;
class SceneObject;
class Transform;

// Declares a component type: its type name (for lookups by name) and the default construction
// that copying and content loading use. Works with protected constructors. Every concrete
// component class declares it, derived ones too (AddComponent checks).
#define ENGINE_COMPONENT(Type)                                                                  \
 public:                                                                                        \
  using Self = Type;                                                                            \
  static constexpr std::string_view kTypeName = #Type;                                          \
  std::string_view TypeName() const override { return kTypeName; }                              \
                                                                                                \
 private:                                                                                       \
  friend class ::engine::SceneObject;                                                           \
  friend class ::engine::ComponentFactory;                                                      \
  std::shared_ptr<::engine::Component> NewDefault() const override {                            \
    return std::shared_ptr<::engine::Component>(static_cast<::engine::Component*>(new Type())); \
  }                                                                                             \
                                                                                                \
 public:

// A part of a scene object. The World calls its moments; each call is guarded, so an exception
// becomes one exception log line and the frame goes on.
class Component : public Object {
 public:
  SceneObject& GetSceneObject() const { return *owner_; }
  Transform& GetTransform() const;
  const std::string& Name() const override;
  void SetName(std::string name) override;

  virtual std::string_view TypeName() const = 0;
  // Declares the serialized fields: `sink("count", count);` for each.
  virtual void Fields(FieldSink&) {}

  // Whether the component is switched on; plain components always are.
  virtual bool Enabled() const { return true; }
  // Enabled, and its scene object active in the hierarchy.
  bool IsActiveAndEnabled() const;

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationPause(bool /*paused*/) {}
  virtual void OnApplicationQuit() {}

 private:
  friend class SceneObject;
  friend class Moments;

  virtual std::shared_ptr<Component> NewDefault() const = 0;
  void DestroyNow() override;

  SceneObject* owner_ = nullptr;
  bool awoken_ = false;
  bool live_ = false;        // OnEnable was the last of OnEnable/OnDisable to run
  bool destroying_ = false;  // its destruction has begun
};

// A component that can be switched off, receives the per-frame moments and hosts routines.
class Behaviour : public Component {
 public:
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool enabled);

  // Runs the routine up to its first wait before returning. The routine stops when this
  // behaviour is destroyed or its scene object is deactivated.
  RoutineHandle StartRoutine(Routine routine);
  // Stops one of this behaviour's routines.
  void StopRoutine(RoutineHandle handle);
  void StopAllRoutines();

  // Derived behaviours call this first when they declare fields of their own.
  void Fields(FieldSink& sink) override { sink("enabled", enabled_); }

 protected:
  // Before the first frame in which the behaviour is enabled.
  virtual void Start() {}
  virtual void FixedUpdate() {}
  virtual void Update() {}
  virtual void LateUpdate() {}

 private:
  friend class Moments;

  bool enabled_ = true;
  bool started_ = false;
  bool startQueued_ = false;
};

}  // namespace engine
