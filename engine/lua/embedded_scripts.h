#pragma once

#include <span>
#include <string_view>

namespace engine::lua {

// A Lua module's source, compiled into the executable so that nothing is read from disk.
struct EmbeddedScript {
  std::string_view module;  // the name require takes, e.g. "socket.http"
  std::string_view source;
};

// The Lua scripts of LuaSocket and LPeg's re, taken from the installed packages when the engine
// is built.
std::span<const EmbeddedScript> EmbeddedScripts();

}  // namespace engine::lua
