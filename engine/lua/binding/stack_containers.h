#pragma once

#include <cstdint>
#include <lua.hpp>
#include <optional>
#include <string_view>
#include <type_traits>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/lua/binding/stack_primitives.h"
#include "engine/lua/binding/stack_traits.h"

namespace engine::lua {

// Raises an argument error for element `element` of the table at `index`.
[[noreturn]] void RaiseElementError(lua_State* L, int index, lua_Integer element);

// A copied 1-based table, both ways.
template <class T, class Allocator>
struct Stack<std::vector<T, Allocator>> {
  static_assert(!std::is_same_v<T, std::string_view> && !std::is_same_v<T, const char*>,
                "elements would point into strings that are no longer on the stack");

  static void Push(lua_State* L, const std::vector<T, Allocator>& values) {
    lua_createtable(L, static_cast<int>(values.size()), 0);
    lua_Integer at = 0;
    for (const T& value : values) {
      Stack<T>::Push(L, value);
      lua_rawseti(L, -2, ++at);
    }
  }
  static std::vector<T, Allocator> Check(lua_State* L, int index) {
    index = lua_absindex(L, index);
    luaL_checktype(L, index, LUA_TTABLE);
    std::vector<T, Allocator> values;
    lua_Integer length = static_cast<lua_Integer>(lua_rawlen(L, index));
    values.reserve(static_cast<std::size_t>(length));
    for (lua_Integer at = 1; at <= length; ++at) {
      lua_rawgeti(L, index, at);
      if (!Stack<T>::Is(L, -1)) RaiseElementError(L, index, at);
      values.push_back(Stack<T>::Check(L, -1));
      lua_pop(L, 1);
    }
    return values;
  }
  static bool Is(lua_State* L, int index) { return lua_istable(L, index); }
};

// Bytes cross as a Lua string, both ways: binary-safe and one allocation, where a table would
// hold a Lua value per byte.
template <>
struct Stack<std::vector<std::uint8_t>> {
  static void Push(lua_State* L, const std::vector<std::uint8_t>& bytes) {
    lua_pushlstring(L, reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static std::vector<std::uint8_t> Check(lua_State* L, int index) {
    std::string_view bytes = CheckStringView(L, index);
    return {bytes.begin(), bytes.end()};
  }
  static bool Is(lua_State* L, int index) { return lua_type(L, index) == LUA_TSTRING; }
};

// An ordered map crosses as a copied table keyed like it; a table read back has Lua's order.
template <class K, class V, class H, class E, class A, class C, class I>
struct Stack<tsl::ordered_map<K, V, H, E, A, C, I>> {
  using Map = tsl::ordered_map<K, V, H, E, A, C, I>;

  static void Push(lua_State* L, const Map& map) {
    lua_createtable(L, 0, static_cast<int>(map.size()));
    for (const auto& [key, value] : map) {
      Stack<K>::Push(L, key);
      Stack<V>::Push(L, value);
      lua_rawset(L, -3);
    }
  }
  static Map Check(lua_State* L, int index) {
    index = lua_absindex(L, index);
    luaL_checktype(L, index, LUA_TTABLE);
    Map map;
    lua_pushnil(L);
    while (lua_next(L, index) != 0) {
      if (!Stack<K>::Is(L, -2) || !Stack<V>::Is(L, -1)) {
        luaL_argerror(L, index, "a table of the wrong keys or values");
      }
      map.insert_or_assign(Stack<K>::Check(L, -2), Stack<V>::Check(L, -1));
      lua_pop(L, 1);
    }
    return map;
  }
  static bool Is(lua_State* L, int index) { return lua_istable(L, index); }
};

// nil (or a missing trailing argument) is empty.
template <class T>
struct Stack<std::optional<T>> {
  static void Push(lua_State* L, const std::optional<T>& value) {
    if (value) {
      Stack<T>::Push(L, *value);
    } else {
      lua_pushnil(L);
    }
  }
  static std::optional<T> Check(lua_State* L, int index) {
    if (lua_isnoneornil(L, index)) return std::nullopt;
    return Stack<T>::Check(L, index);
  }
  static bool Is(lua_State* L, int index) {
    return lua_isnoneornil(L, index) || Stack<T>::Is(L, index);
  }
};

template <class T>
constexpr bool kIsOptional = false;
template <class T>
constexpr bool kIsOptional<std::optional<T>> = true;

}  // namespace engine::lua
