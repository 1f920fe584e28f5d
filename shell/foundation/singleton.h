#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "engine/core/log.h"
#include "engine/core/type_name.h"
#include "engine/core/world.h"

namespace Common::Template {

class SingletonException : public std::runtime_error {
 public:
  explicit SingletonException(const std::string& message) : std::runtime_error(message) {}
};

// A plain manager that exists once per World, made by the first read of Instance(). Init runs
// while the object is made and before it is registered, so an Init that reads its own
// Instance() is refused with SingletonException instead of recursing.
template <class T>
class Singleton {
 public:
  virtual ~Singleton() = default;

  static T& Instance() {
    Slot& slot = SlotOf();
    if (!slot.instance) slot.instance = Construct();
    return *slot.instance;
  }

  // Any construction of a T, the one behind Instance() included: refused while the instance
  // exists. A T made while none exists runs Init but is not registered.
  static std::unique_ptr<T> Construct() {
    Slot& slot = SlotOf();
    if (slot.constructing) {
      throw SingletonException("This" + engine::DottedNameOf<T>() +
                               "Singleton Instance is read during its own Init !!!!!");
    }
    if (slot.instance) {
      throw SingletonException("This" + engine::DottedNameOf<T>() +
                               "Singleton Instance is not null !!!!!");
    }
    slot.constructing = true;
    struct Reset {
      bool& flag;
      ~Reset() { flag = false; }
    } reset{slot.constructing};
    std::unique_ptr<T> made(new T());
    static_cast<Singleton&>(*made).Init();
    return made;
  }

 protected:
  Singleton() = default;

  virtual void Init() { engine::LogInfo("init"); }

 private:
  struct Slot {
    std::unique_ptr<T> instance;
    bool constructing = false;
  };
  static Slot& SlotOf() { return engine::World::Current().Service<Slot>(); }
};

}  // namespace Common::Template
