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

// The refusal of an Init that reads its own singleton's Instance(): the slot is still empty
// then, so the read would start another construction, and another, until the stack ran out.
template <class T>
SingletonException ReadDuringInit() {
  return SingletonException("This" + engine::DottedNameOf<T>() +
                            "Singleton Instance is read during its own Init !!!!!");
}

// Marks T's Init as running for the scope's life; entering a second one meanwhile is refused.
template <class T>
class SingletonInitScope {
 public:
  explicit SingletonInitScope(bool& initializing) : initializing_(initializing) {
    if (initializing_) throw ReadDuringInit<T>();
    initializing_ = true;
  }
  ~SingletonInitScope() { initializing_ = false; }
  SingletonInitScope(const SingletonInitScope&) = delete;
  SingletonInitScope& operator=(const SingletonInitScope&) = delete;

 private:
  bool& initializing_;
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
    SingletonInitScope<T> initializing(slot.constructing);
    if (slot.instance) {
      throw SingletonException("This" + engine::DottedNameOf<T>() +
                               "Singleton Instance is not null !!!!!");
    }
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
