#pragma once

#include <lua.hpp>
#include <new>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/core/object.h"
#include "engine/lua/binding/binding_state.h"
#include "engine/lua/binding/class_info.h"

namespace engine::lua {

// The key that marks every bound metatable.
const void* BoxKey();

// The bound instance at `index`, or null for any other value.
Box* ToBox(lua_State* L, int index);

// The live object an engine handle points at; null once it is destroyed.
Object* HandleTarget(const Box& box);

// The box's object as a pointer to `target` (its class or a registered base); null when the
// box holds something else. Engine handles never convert this way (see HandleTarget).
void* UpcastTo(const Box& box, const std::type_info& target);

// A registered class below `start` that better describes the object: the class of `dynamic`
// when registered, otherwise the deepest registered class that a dynamic_cast accepts.
// `object` is typed as start's class, `complete` is the most-derived object.
struct Resolved {
  const ClassInfo* cls;
  void* object;
};
Resolved MostDerived(lua_State* L, const ClassInfo& start, void* object,
                     const std::type_info& dynamic, void* complete);

// Pushes a weak handle to an engine object.
void PushHandle(lua_State* L, const ClassInfo& cls, Object& object);
// Pushes a borrowed pointer to a plain object.
void PushPointer(lua_State* L, const ClassInfo& cls, void* object);
void SetOwnedMetatable(lua_State* L, const ClassInfo& cls);

// True for nil, nothing, and an engine handle whose object is destroyed.
bool IsNullAt(lua_State* L, int index);
// Shell.Engine.IsNull(x) and x:IsNull().
int IsNullFunction(lua_State* L);

// "no value", a bound class name, or the Lua type name, for error texts.
std::string TypeNameAt(lua_State* L, int index);

template <class T>
void DestroyOwned(void* object) {
  static_cast<T*>(object)->~T();
}

// Pushes a userdata that owns a T made from `args`.
template <class T, class... A>
void PushOwned(lua_State* L, const ClassInfo& cls, A&&... args) {
  static_assert(alignof(T) <= alignof(void*), "the userdata cannot align this type");
  auto* raw = static_cast<OwnedBox<T>*>(lua_newuserdatauv(L, sizeof(OwnedBox<T>), 0));
  raw->box = {&cls, nullptr, nullptr};
  raw->box.object = new (raw->storage) T(std::forward<A>(args)...);
  raw->box.destroy = &DestroyOwned<T>;
  SetOwnedMetatable(L, cls);
}

}  // namespace engine::lua
