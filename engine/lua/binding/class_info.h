#pragma once

#include <lua.hpp>
#include <string>
#include <typeinfo>
#include <unordered_map>
#include <vector>

namespace engine::lua {

class OverloadSet;

// How instances of a bound class cross into Lua.
enum class ClassKind {
  Value,         // a copy owned by the userdata
  Plain,         // a non-owning pointer; the shell keeps the object alive longer than Lua uses it
  EngineObject,  // a weak handle (Ref) to an engine::Object
};

// One bound class of one Lua state. Lives in the state's side table until the state closes.
struct ClassInfo {
  // Where a registered derived class sits below this one; `fromBase` is a dynamic_cast from
  // this class's pointer (null: not polymorphic, so never taken).
  struct Derived {
    const ClassInfo* info;
    void* (*fromBase)(void*);
  };

  const std::type_info* type = nullptr;
  std::string name;  // as registered, e.g. "Engine.Transform"
  ClassKind kind = ClassKind::Plain;
  const ClassInfo* base = nullptr;
  void* (*toBase)(void*) = nullptr;  // this class's pointer to the base's
  std::vector<Derived> derived;

  // Registry references.
  int ownedMetatable = LUA_NOREF;    // userdata that own their contents (with __gc)
  int pointerMetatable = LUA_NOREF;  // non-owning pointers to plain objects (no __gc)
  int methods = LUA_NOREF;           // name -> function, chained to the base's
  int getters = LUA_NOREF;           // name -> OverloadSet*, chained to the base's
  int setters = LUA_NOREF;
  int staticGetters = LUA_NOREF;
  int staticSetters = LUA_NOREF;

  // Overload sets by name, so registering a name again adds an overload.
  std::unordered_map<std::string, OverloadSet*> methodSets;
  std::unordered_map<std::string, OverloadSet*> staticSets;
  std::unordered_map<std::string, OverloadSet*> metamethodSets;
};

// The header of every userdata that holds a bound instance.
struct Box {
  const ClassInfo* cls;
  void* object;            // a T* of cls's type; for engine objects a Ref<Object>*
  void (*destroy)(void*);  // destroys an owned object; null for a borrowed pointer
};

// A box with the object stored inline.
template <class T>
struct OwnedBox {
  Box box;
  alignas(T) unsigned char storage[sizeof(T)];
};

// True when `cls` is the class of `target` or derives from it.
bool HasAncestor(const ClassInfo& cls, const std::type_info& target);

}  // namespace engine::lua
