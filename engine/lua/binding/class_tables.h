#pragma once

#include <lua.hpp>
#include <string_view>
#include <typeinfo>

#include "engine/lua/binding/class_info.h"

namespace engine::lua {

// What registering a class needs to know about it.
struct ClassSpec {
  const std::type_info* type;
  std::string_view name;
  ClassKind kind;
  const std::type_info* base = nullptr;  // must be registered already
  void* (*toBase)(void*) = nullptr;
  void* (*fromBase)(void*) = nullptr;  // null when the base is not polymorphic
};

// The class of spec.type, made on first registration with its member tables, metatables and
// class table (statics, at Shell.<name>); later registrations of the same type return it.
// Throws std::logic_error for a second name, an unregistered base or a base of another kind.
ClassInfo& DefineClass(lua_State* L, const ClassSpec& spec);

}  // namespace engine::lua
