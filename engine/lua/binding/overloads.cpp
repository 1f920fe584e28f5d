#include "engine/lua/binding/overloads.h"

#include <exception>

#include "engine/lua/binding/object_handle.h"

namespace engine::lua {

namespace {

int CallSet(lua_State* L) {
  return static_cast<const OverloadSet*>(lua_touserdata(L, lua_upvalueindex(1)))->Call(L);
}

// "number, string" for the arguments from `first` on.
std::string ArgumentTypes(lua_State* L, int first) {
  std::string types;
  for (int at = first; at <= lua_gettop(L); ++at) {
    if (!types.empty()) types += ", ";
    types += TypeNameAt(L, at);
  }
  return types;
}

}  // namespace

int OverloadSet::Call(lua_State* L) const {
  const Callable* chosen = Select(L);
  if (method_ && !chosen->AcceptsSelf(L)) RaiseBadSelf(L, *chosen);
  int results = 0;
  bool failed = false;
  try {
    results = chosen->Invoke(L);
  } catch (const std::exception& error) {
    lua_pushstring(L, error.what());
    failed = true;
  }
  // Raised outside the handler, so no C++ exception object is alive across the Lua error.
  if (failed) return luaL_error(L, "%s", lua_tostring(L, -1));
  return results;
}

const Callable* OverloadSet::Select(lua_State* L) const {
  if (overloads_.size() == 1) return overloads_.front().get();
  int nargs = lua_gettop(L);
  for (const auto& overload : overloads_) {
    if (overload->Accepts(L, nargs)) return overload.get();
  }
  if (method_ && !overloads_.front()->AcceptsSelf(L)) RaiseBadSelf(L, *overloads_.front());
  RaiseNoOverload(L);
}

void OverloadSet::RaiseBadSelf(lua_State* L, const Callable& callable) const {
  lua_pushstring(L, callable.SelfTypeName(L).c_str());
  lua_pushstring(L, TypeNameAt(L, 1).c_str());
  lua_pushfstring(L, "bad self calling '%s' (%s expected, got %s); call methods with ':'",
                  name_.c_str(), lua_tostring(L, -2), lua_tostring(L, -1));
  lua_error(L);
  __builtin_unreachable();
}

void OverloadSet::RaiseNoOverload(lua_State* L) const {
  lua_pushstring(L, ArgumentTypes(L, method_ ? 2 : 1).c_str());
  lua_pushfstring(L, "no overload of '%s' takes (%s)", name_.c_str(), lua_tostring(L, -1));
  lua_error(L);
  __builtin_unreachable();
}

void PushOverloadSet(lua_State* L, const OverloadSet& set) {
  lua_pushlightuserdata(L, const_cast<OverloadSet*>(&set));
  lua_pushcclosure(L, CallSet, 1);
}

}  // namespace engine::lua
