#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <lua.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// Whether `text` holds a NUL, a few bytes at a time: for the short texts of events a call of
// strlen or memchr costs about as much as the push itself.
inline bool HoldsNul(std::string_view text) {
  const char* data = text.data();
  const std::size_t size = text.size();
  if (size < 4) return std::find(text.begin(), text.end(), '\0') != text.end();
  // A word holds a zero byte exactly when (word - ones) & ~word has a high bit set. Two words
  // that overlap cover every size up to twice theirs.
  const auto zeros = [data](std::size_t at, auto word) {
    using Word = decltype(word);
    std::memcpy(&word, data + at, sizeof(Word));
    constexpr Word kOnes = static_cast<Word>(0x0101010101010101u);
    constexpr Word kHighs = static_cast<Word>(0x8080808080808080u);
    return static_cast<Word>((word - kOnes) & ~word & kHighs);
  };
  if (size < 8) return (zeros(0, std::uint32_t{}) | zeros(size - 4, std::uint32_t{})) != 0;
#if defined(__SSE2__)
  if (size >= 16) {
    const auto block = [data](std::size_t at) {
      return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)),
                            _mm_setzero_si128());
    };
    __m128i found = block(size - 16);  // the last block, overlapping the others
    for (std::size_t at = 0; at + 16 < size; at += 16) found = _mm_or_si128(found, block(at));
    return _mm_movemask_epi8(found) != 0;
  }
#endif
  std::uint64_t found = zeros(size - 8, std::uint64_t{});
  for (std::size_t at = 0; at + 8 < size; at += 8) found |= zeros(at, std::uint64_t{});
  return found != 0;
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

// Pushes every element of an event; how many. Throws std::length_error when the stack cannot
// take them all; a push that throws leaves the stack as it found it.
[[gnu::always_inline]] inline int PushEvent(
    lua_State* L, const std::vector<Common::Utils::LuaManager::LuaEventArgument>& args) {
  const int count = static_cast<int>(args.size());
  if (!lua_checkstack(L, count + 1)) throw std::length_error("a Lua event with too many arguments");
  int pushed = 0;
  try {
    for (const Common::Utils::LuaManager::LuaEventArgument& arg : args) {
      engine::lua::Push(L, arg);
      ++pushed;
    }
  } catch (...) {
    lua_pop(L, pushed);
    throw;
  }
  return count;
}

}  // namespace engine::lua
