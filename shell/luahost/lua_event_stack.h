#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "engine/lua/binding/stack.h"
#include "shell/luahost/lua_manager.h"

namespace engine::lua {

// One element of an event, both ways: nil, a boolean, an integer, a float, a text or an engine
// object. Lua raises an argument error for any other value.
template <>
struct Stack<Common::Utils::LuaManager::LuaEventArgument> {
  static void Push(lua_State* L, const Common::Utils::LuaManager::LuaEventArgument& argument);
  static Common::Utils::LuaManager::LuaEventArgument Check(lua_State* L, int index);
  static bool Is(lua_State* L, int index);
};

namespace detail {

// Whether `text` holds a NUL, read a word at a time: for the short texts of events a call of
// strlen or memchr costs about as much as the push itself.
inline bool HoldsNul(std::string_view text) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u;
  constexpr std::uint64_t kHighs = 0x8080808080808080u;
  using Word = std::uint64_t;
  if (text.size() < sizeof(Word)) return std::find(text.begin(), text.end(), '\0') != text.end();
  // A word holds a zero byte exactly when (word - kOnes) & ~word has a high bit set.
  auto zeros = [&text](std::size_t at) {
    Word word;
    std::memcpy(&word, text.data() + at, sizeof(Word));
    return (word - kOnes) & ~word;
  };
  Word found = zeros(text.size() - sizeof(Word));  // the last word, overlapping the others
  for (std::size_t at = 0; at + sizeof(Word) <= text.size(); at += sizeof(Word)) {
    found |= zeros(at);
  }
  return (found & kHighs) != 0;
}

}  // namespace detail

// Inline: every event pushes each of its elements through here.
inline void Stack<Common::Utils::LuaManager::LuaEventArgument>::Push(
    lua_State* L, const Common::Utils::LuaManager::LuaEventArgument& argument) {
  std::visit(
      [L](const auto& value) {
        using Value = std::decay_t<decltype(value)>;
        if constexpr (std::is_same_v<Value, std::nullptr_t>) {
          lua_pushnil(L);
        } else if constexpr (std::is_same_v<Value, std::string>) {
          // lua_pushstring looks the text up in Lua's cache by address first, which spares the
          // hash of an event name raised again and again; it stops at a NUL, so only a text
          // without one goes that way.
          if (!detail::HoldsNul(value)) {
            lua_pushstring(L, value.c_str());
          } else {
            lua_pushlstring(L, value.data(), value.size());
          }
        } else {
          engine::lua::Push(L, value);
        }
      },
      argument);
}

}  // namespace engine::lua
