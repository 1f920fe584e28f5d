#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "shell/foundation/singleton.h"

namespace Common::Template {

// A manager component that exists once per World on the persistent scene object
// "UGlobalGameObject", added by the first read of Instance(). Its Init runs when the
// component is created; at quit the instance slot is cleared unless the derived class handles
// the quit moment itself. An Init that reads its own Instance() is refused with
// SingletonException instead of recursing; as any failure of a creation moment, the engine logs
// it as an exception line, and the component whose Init it cut short is the instance.
// Derived classes declare ENGINE_COMPONENT(T).
template <class T>
class UGlobalSingleton : public engine::Behaviour {
 public:
  static constexpr const char* kGlobalObjectName = "UGlobalGameObject";

  static T& Instance() {
    Slot& slot = SlotOf();
    if (!slot.instance) {
      if (slot.initializing) throw ReadDuringInit<T>();
      engine::Ref<T> added = GlobalGameObject().template AddComponent<T>();
      slot.instance = added;
    }
    return *slot.instance;
  }

  // Looked up on every call; made (and kept across scene loads) only when no active object of
  // that name exists. A found object is neither marked nor has its transform stored.
  static engine::SceneObject& GlobalGameObject() {
    Slot& slot = SlotOf();
    slot.globalObject = engine::SceneObject::Find(kGlobalObjectName);
    if (!slot.globalObject) {
      slot.globalObject = engine::SceneObject::Create(kGlobalObjectName);
      slot.globalTransform = engine::Ref<engine::Transform>(&slot.globalObject->GetTransform());
      engine::World::Current().GetScenes().KeepAcrossSceneLoads(*slot.globalObject);
    }
    return *slot.globalObject;
  }

  static engine::Transform& GlobalTransform() {
    Slot& slot = SlotOf();
    if (!slot.globalTransform) {
      slot.globalTransform = engine::Ref<engine::Transform>(&GlobalGameObject().GetTransform());
    }
    return *slot.globalTransform;
  }

 protected:
  UGlobalSingleton() = default;

  virtual void Init() {}

  void Awake() final {
    SingletonInitScope<T> initializing(SlotOf().initializing);
    Init();
  }
  void OnApplicationQuit() override { SlotOf().instance = nullptr; }

 private:
  struct Slot {
    engine::Ref<T> instance;
    engine::Ref<engine::SceneObject> globalObject;
    engine::Ref<engine::Transform> globalTransform;
    bool initializing = false;
  };
  static Slot& SlotOf() { return engine::World::Current().Service<Slot>(); }
};

}  // namespace Common::Template
