#pragma once

#include <exception>
#include <iosfwd>
#include <lua.hpp>
#include <memory>
#include <string>

#include "engine/core/expected.h"

namespace engine::lua {

// Wraps a native function so that a C++ exception it throws becomes a Lua error with the
// exception's message. Lua's own errors are not std::exceptions and pass through untouched.
template <lua_CFunction Function>
int Protected(lua_State* L) {
  try {
    return Function(L);
  } catch (const std::exception& e) {
    return luaL_error(L, "%s", e.what());
  }
}

// Owns one Lua state with the standard libraries. `require` finds modules only in
// package.preload and in searchers the host adds: the search paths are empty and the searchers
// that read the file system are removed. LPeg, LuaSocket's C cores, and the Lua scripts of
// LuaSocket and of LPeg's re (embedded at build time) are preloaded. `print` writes to a
// configurable stream.
class LuaRuntime {
 public:
  LuaRuntime();
  ~LuaRuntime();
  LuaRuntime(const LuaRuntime&) = delete;
  LuaRuntime& operator=(const LuaRuntime&) = delete;

  // Null once closed.
  lua_State* State() const { return state_; }
  bool IsOpen() const { return state_ != nullptr; }
  // Closes the state; closing again does nothing. The lifetime token expires before the state's
  // objects are finalised, so callbacks reached from finalisers already find it gone.
  void Close();
  std::weak_ptr<const void> Lifetime() const { return lifetime_; }
  // Expires the lifetime token but leaves the state open, for a state that code running on it
  // has asked to close: what C++ holds of it goes inert now, and Close follows once that code
  // has returned.
  void ExpireLifetime() { lifetime_.reset(); }

  // Lets `require(name)` open a native module.
  void Preload(const char* name, lua_CFunction open);

  // Where print writes (std::cout at first); nullptr discards its output.
  void SetOutput(std::ostream* out) { out_ = out; }

  // Runs code as a chunk named chunkName, in Lua's convention ("@file.lua", "=name"), through
  // CallLua. A failure's message is Lua's; a run-time error adds "\n" and the stack traceback.
  // The state must be open.
  Status DoString(const std::string& code, const std::string& chunkName);

  // The per-frame tick of the collector. Lua paces its collector by allocation, which bounds
  // memory but leaves the garbage of frames that allocate little waiting for its finaliser
  // indefinitely; the tick bounds that wait in frames. It steps a collection cycle once per
  // frame until the cycle ends, then rests kFramesBetweenCycles frames (a cycle of a small heap
  // is one step, so a step every frame would trace the whole heap every frame). Garbage is
  // finalised at most about twice kFramesBetweenCycles frames after it became garbage, plus the
  // frames a cycle of a large heap spans. The state must be open.
  void Tick();
  static constexpr int kFramesBetweenCycles = 15;

 private:
  static int Print(lua_State* L);
  void RestrictRequireToPreload();
  void PreloadBuiltins();

  lua_State* state_ = nullptr;
  std::shared_ptr<const void> lifetime_;
  std::ostream* out_ = nullptr;
  bool cycleRunning_ = false;
  int framesSinceCycle_ = 0;
};

}  // namespace engine::lua
