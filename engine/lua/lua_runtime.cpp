#include "engine/lua/lua_runtime.h"

#include <iostream>
#include <new>
#include <utility>

#include "engine/lua/binding/protected_call.h"
#include "engine/lua/embedded_scripts.h"

// The C modules' own headers are not all installed; these are their entry points.
extern "C" {
int luaopen_lpeg(lua_State* L);
int luaopen_socket_core(lua_State* L);
int luaopen_mime_core(lua_State* L);
}

namespace engine::lua {
namespace {

// Preload loader of the embedded script whose index is the upvalue. Compiling on first require
// keeps the scripts a state never uses from costing anything.
int LoadEmbedded(lua_State* L) {
  const EmbeddedScript& script = EmbeddedScripts()[lua_tointeger(L, lua_upvalueindex(1))];
  std::string chunkName("@");
  chunkName.append(script.module).append(".lua");
  if (luaL_loadbuffer(L, script.source.data(), script.source.size(), chunkName.c_str()) != LUA_OK) {
    return lua_error(L);
  }
  lua_insert(L, 1);
  lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
  return lua_gettop(L);
}

}  // namespace

LuaRuntime::LuaRuntime()
    : state_(luaL_newstate()), lifetime_(std::make_shared<char>()), out_(&std::cout) {
  if (state_ == nullptr) throw std::bad_alloc();
  luaL_openlibs(state_);
  RestrictRequireToPreload();
  PreloadBuiltins();
  lua_pushlightuserdata(state_, this);
  lua_pushcclosure(state_, Protected<Print>, 1);
  lua_setglobal(state_, "print");
}

LuaRuntime::~LuaRuntime() { Close(); }

void LuaRuntime::Close() {
  if (state_ == nullptr) return;
  lifetime_.reset();
  lua_close(std::exchange(state_, nullptr));
}

void LuaRuntime::Preload(const char* name, lua_CFunction open) {
  luaL_getsubtable(state_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  lua_pushcfunction(state_, open);
  lua_setfield(state_, -2, name);
  lua_pop(state_, 1);
}

Status LuaRuntime::DoString(const std::string& code, const std::string& chunkName) {
  if (luaL_loadbuffer(state_, code.data(), code.size(), chunkName.c_str()) != LUA_OK) {
    std::size_t length = 0;
    const char* text = lua_tolstring(state_, -1, &length);
    Error error = Failure(std::string(text, length));
    lua_pop(state_, 1);
    return error;
  }
  return CallLua(state_, 0, 0);
}

void LuaRuntime::Tick() {
  if (!cycleRunning_ && ++framesSinceCycle_ < kFramesBetweenCycles) return;
  framesSinceCycle_ = 0;
  cycleRunning_ = lua_gc(state_, LUA_GCSTEP, 0) == 0;
}

// Like Lua's print (tostring of each argument, tab-separated, newline), into out_.
int LuaRuntime::Print(lua_State* L) {
  const auto* self = static_cast<const LuaRuntime*>(lua_touserdata(L, lua_upvalueindex(1)));
  std::string line;
  for (int i = 1, n = lua_gettop(L); i <= n; ++i) {
    size_t size = 0;
    const char* text = luaL_tolstring(L, i, &size);
    if (i > 1) line += '\t';
    line.append(text, size);
    lua_pop(L, 1);
  }
  line += '\n';
  if (self->out_ != nullptr) self->out_->write(line.data(), line.size()).flush();
  return 0;
}

// Only the first searcher, the one reading package.preload, survives.
void LuaRuntime::RestrictRequireToPreload() {
  lua_getglobal(state_, LUA_LOADLIBNAME);
  lua_pushliteral(state_, "");
  lua_setfield(state_, -2, "path");
  lua_pushliteral(state_, "");
  lua_setfield(state_, -2, "cpath");
  lua_getfield(state_, -1, "searchers");
  for (lua_Integer i = luaL_len(state_, -1); i > 1; --i) {
    lua_pushnil(state_);
    lua_rawseti(state_, -2, i);
  }
  lua_pop(state_, 2);
}

void LuaRuntime::PreloadBuiltins() {
  Preload("lpeg", luaopen_lpeg);
  Preload("socket.core", luaopen_socket_core);
  Preload("mime.core", luaopen_mime_core);
  const auto scripts = EmbeddedScripts();
  luaL_getsubtable(state_, LUA_REGISTRYINDEX, LUA_PRELOAD_TABLE);
  for (size_t i = 0; i < scripts.size(); ++i) {
    lua_pushinteger(state_, static_cast<lua_Integer>(i));
    lua_pushcclosure(state_, LoadEmbedded, 1);
    lua_setfield(state_, -2, std::string(scripts[i].module).c_str());
  }
  lua_pop(state_, 1);
}

}  // namespace engine::lua
