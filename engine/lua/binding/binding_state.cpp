#include "engine/lua/binding/binding_state.h"

#include <stdexcept>

#include "engine/core/type_name.h"
#include "engine/lua/binding/overloads.h"

namespace engine::lua {

namespace {

const char kStateKey = 0;

int CollectState(lua_State* L) {
  auto* slot = static_cast<StateData**>(lua_touserdata(L, 1));
  delete *slot;
  *slot = nullptr;
  return 0;
}

StateData& CreateData(lua_State* L) {
  auto* slot = static_cast<StateData**>(lua_newuserdatauv(L, sizeof(StateData*), 0));
  *slot = nullptr;
  lua_createtable(L, 0, 1);
  lua_pushcfunction(L, CollectState);
  lua_setfield(L, -2, "__gc");
  lua_setmetatable(L, -2);
  *slot = new StateData();
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kStateKey);
  return **slot;
}

}  // namespace

StateData& Data(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kStateKey) == LUA_TUSERDATA) {
    StateData* data = *static_cast<StateData**>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    if (data) return *data;
    throw std::logic_error("the Lua state is closing");
  }
  lua_pop(L, 1);
  return CreateData(L);
}

const ClassInfo* FindClass(lua_State* L, const std::type_info& type) {
  auto& classes = Data(L).classes;
  auto found = classes.find(std::type_index(type));
  return found == classes.end() ? nullptr : found->second.get();
}

const ClassInfo& RequireClass(lua_State* L, const std::type_info& type) {
  if (const ClassInfo* info = FindClass(L, type)) return *info;
  throw std::logic_error("the class " + DemangledName(type) + " is not bound to Lua");
}

std::string ClassNameOf(lua_State* L, const std::type_info& type) {
  const ClassInfo* info = FindClass(L, type);
  return info ? info->name : DottedName(type);
}

OverloadSet& NewOverloadSet(lua_State* L, std::string name, bool method) {
  auto& sets = Data(L).sets;
  sets.push_back(std::make_unique<OverloadSet>(std::move(name), method));
  return *sets.back();
}

}  // namespace engine::lua
