#include "engine/lua/binding/lua_function.h"

namespace engine::lua {

LuaFunction::LuaFunction(lua_State* L, int index) {
  lua_pushvalue(L, index);
  int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  lua_rawgeti(L, LUA_REGISTRYINDEX, LUA_RIDX_MAINTHREAD);
  lua_State* main = lua_tothread(L, -1);
  lua_pop(L, 1);
  reference_ = std::make_shared<Reference>(main, ref, Data(L).Lifetime());
}

LuaFunction::Reference::Reference(lua_State* L, int ref, StateLifetime lifetime)
    : state(L), ref(ref), lifetime(std::move(lifetime)) {}

LuaFunction::Reference::~Reference() {
  if (lifetime.Alive()) luaL_unref(state, LUA_REGISTRYINDEX, ref);
}

void LuaFunction::CallWith(const std::function<int(lua_State*)>& push) const {
  if (!StateAlive()) return;
  auto work = [&](lua_State* state) {
    PushFunction(state);
    int count = push ? push(state) : 0;
    lua_call(state, count, 0);
  };
  RunProtected(reference_->state, work);
}

void LuaFunction::PushFunction(lua_State* L) const {
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference_->ref);
}

}  // namespace engine::lua
