#pragma once

#include <lua.hpp>
#include <memory>

#include "engine/content/resource_locator.h"
#include "engine/lua/binding/stack.h"

namespace engine::lua {

// What Lua holds of a location or a location map: the shared object, copied with the userdata
// (bound as Engine.ResourceLocation and Engine.ResourceLocationMap).
struct LocationValue {
  LocationPtr location;
};
struct LocationMapValue {
  std::shared_ptr<ResourceLocationMap> map;
};

// A location crosses as Engine.ResourceLocation; nil is null.
template <>
struct Stack<LocationPtr> {
  static void Push(lua_State* L, const LocationPtr& location) {
    if (!location) {
      lua_pushnil(L);
      return;
    }
    Stack<LocationValue>::Push(L, LocationValue{location});
  }
  static LocationPtr Check(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return nullptr;
    return Stack<LocationValue>::Check(L, index).location;
  }
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || Stack<LocationValue>::Is(L, index);
  }
};

template <>
struct Stack<std::shared_ptr<ResourceLocationMap>> {
  static void Push(lua_State* L, const std::shared_ptr<ResourceLocationMap>& map) {
    if (!map) {
      lua_pushnil(L);
      return;
    }
    Stack<LocationMapValue>::Push(L, LocationMapValue{map});
  }
  static std::shared_ptr<ResourceLocationMap> Check(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return nullptr;
    return Stack<LocationMapValue>::Check(L, index).map;
  }
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || Stack<LocationMapValue>::Is(L, index);
  }
};

}  // namespace engine::lua
