#pragma once

#include <cstdint>
#include <limits>
#include <lua.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "engine/lua/binding/stack_traits.h"

namespace engine::lua {

// Raises "integer out of range" for a value the C++ type cannot hold.
[[noreturn]] void RaiseIntegerRange(lua_State* L, int index, lua_Integer value);
// A Lua integer, or a float with an integral value; raises an argument error otherwise.
lua_Integer CheckInteger(lua_State* L, int index);
bool IsInteger(lua_State* L, int index);
// The string at `index` (strings only, no number coercion); raises an argument error otherwise.
std::string_view CheckStringView(lua_State* L, int index);

template <>
struct Stack<bool> {
  static void Push(lua_State* L, bool value) { lua_pushboolean(L, value); }
  static bool Check(lua_State* L, int index) {
    if (!lua_isboolean(L, index)) luaL_typeerror(L, index, "boolean");
    return lua_toboolean(L, index);
  }
  static bool Is(lua_State* L, int index) { return lua_isboolean(L, index); }
};

template <class T>
constexpr bool InIntegerRange(lua_Integer value) {
  if constexpr (std::is_signed_v<T>) {
    return std::cmp_greater_equal(value, std::numeric_limits<T>::min()) &&
           std::cmp_less_equal(value, std::numeric_limits<T>::max());
  } else {
    return value >= 0 && std::cmp_less_equal(value, std::numeric_limits<T>::max());
  }
}

// Every integer type but bool. An unsigned 64-bit value above the Lua integer range is pushed
// as a float, since Lua has no unsigned integers.
template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static void Push(lua_State* L, T value) {
    if (std::cmp_greater(value, std::numeric_limits<lua_Integer>::max())) {
      lua_pushnumber(L, static_cast<lua_Number>(value));
    } else {
      lua_pushinteger(L, static_cast<lua_Integer>(value));
    }
  }
  static T Check(lua_State* L, int index) {
    lua_Integer value = CheckInteger(L, index);
    if (!InIntegerRange<T>(value)) RaiseIntegerRange(L, index, value);
    return static_cast<T>(value);
  }
  static bool Is(lua_State* L, int index) {
    return IsInteger(L, index) && InIntegerRange<T>(lua_tointeger(L, index));
  }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
  static void Push(lua_State* L, T value) { lua_pushnumber(L, static_cast<lua_Number>(value)); }
  static T Check(lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) luaL_typeerror(L, index, "number");
    return static_cast<T>(lua_tonumber(L, index));
  }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TNUMBER; }
};

// Enums cross as integers of their underlying type.
template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Underlying = Stack<std::underlying_type_t<T>>;
  static void Push(lua_State* L, T value) {
    Underlying::Push(L, static_cast<std::underlying_type_t<T>>(value));
  }
  static T Check(lua_State* L, int index) { return static_cast<T>(Underlying::Check(L, index)); }
  static bool Is(lua_State* L, int index) { return Underlying::Is(L, index); }
};

template <>
struct Stack<std::string> {
  static void Push(lua_State* L, const std::string& value) {
    lua_pushlstring(L, value.data(), value.size());
  }
  static std::string Check(lua_State* L, int index) {
    return std::string(CheckStringView(L, index));
  }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

// Points into the Lua string, so it is valid while the value stays on the stack (the call).
template <>
struct Stack<std::string_view> {
  static void Push(lua_State* L, std::string_view value) {
    lua_pushlstring(L, value.data(), value.size());
  }
  static std::string_view Check(lua_State* L, int index) { return CheckStringView(L, index); }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

// Valid while the value stays on the stack; nullptr pushes nil.
template <>
struct Stack<const char*> {
  static void Push(lua_State* L, const char* value) {
    if (value) {
      lua_pushstring(L, value);
    } else {
      lua_pushnil(L);
    }
  }
  static const char* Check(lua_State* L, int index) { return CheckStringView(L, index).data(); }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

}  // namespace engine::lua
