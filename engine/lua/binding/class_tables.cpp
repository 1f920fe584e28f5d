#include "engine/lua/binding/class_tables.h"

#include <stdexcept>

#include "engine/core/ref.h"
#include "engine/lua/binding/binding_state.h"
#include "engine/lua/binding/namespace_table.h"
#include "engine/lua/binding/object_handle.h"
#include "engine/lua/binding/overloads.h"

namespace engine::lua {

namespace {

const OverloadSet* SetAt(lua_State* L, int index) {
  return static_cast<const OverloadSet*>(lua_touserdata(L, index));
}

// __index(self, key): a property getter, else a method (through the base chain), else nil.
int Index(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    const OverloadSet* getter = SetAt(L, -1);
    lua_settop(L, 1);
    return getter->Call(L);
  }
  lua_pushvalue(L, 2);
  lua_gettable(L, lua_upvalueindex(2));
  return 1;
}

[[noreturn]] void RaiseNotWritable(lua_State* L, int gettersIndex, const ClassInfo& info) {
  lua_settop(L, 2);
  const char* key = luaL_tolstring(L, 2, nullptr);
  lua_pushvalue(L, 2);
  bool readable = lua_gettable(L, gettersIndex) != LUA_TNIL;
  if (readable) luaL_error(L, "property '%s' of %s is read-only", key, info.name.c_str());
  luaL_error(L, "%s has no property '%s'", info.name.c_str(), key);
  __builtin_unreachable();
}

// __newindex(self, key, value): a property setter; anything else is an error.
int NewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_gettable(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) {
    RaiseNotWritable(L, lua_upvalueindex(2),
                     *static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3))));
  }
  const OverloadSet* setter = SetAt(L, -1);
  lua_settop(L, 3);
  lua_remove(L, 2);
  return setter->Call(L);
}

// The class table's __index(table, key): a static property getter.
int StaticIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) != LUA_TLIGHTUSERDATA) return 1;
  const OverloadSet* getter = SetAt(L, -1);
  lua_settop(L, 0);
  return getter->Call(L);
}

// The class table's __newindex(table, key, value): a static property setter; a read-only one
// is an error; any other name becomes a plain field, as scripts extend class tables.
int StaticNewIndex(lua_State* L) {
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(1)) == LUA_TLIGHTUSERDATA) {
    const OverloadSet* setter = SetAt(L, -1);
    lua_settop(L, 3);
    lua_rotate(L, 1, 1);
    lua_settop(L, 1);
    return setter->Call(L);
  }
  lua_pushvalue(L, 2);
  if (lua_rawget(L, lua_upvalueindex(2)) != LUA_TNIL) {
    const auto* info = static_cast<const ClassInfo*>(lua_touserdata(L, lua_upvalueindex(3)));
    return luaL_error(L, "property '%s' of %s is read-only", luaL_tolstring(L, 2, nullptr),
                      info->name.c_str());
  }
  lua_settop(L, 3);
  lua_rawset(L, 1);
  return 0;
}

int Collect(lua_State* L) {
  auto* box = static_cast<Box*>(lua_touserdata(L, 1));
  if (auto destroy = box->destroy) {
    box->destroy = nullptr;
    destroy(box->object);
  }
  return 0;
}

const void* RootPointer(const Box& box) {
  void* object = box.object;
  for (const ClassInfo* at = box.cls; at->base; at = at->base) object = at->toBase(object);
  return object;
}

// Identity: handles to one engine object, or pointers to one plain object, are equal.
int IdentityEqual(lua_State* L) {
  const Box* a = ToBox(L, 1);
  const Box* b = ToBox(L, 2);
  bool equal = false;
  if (a && b && a->cls->kind == b->cls->kind) {
    if (a->cls->kind == ClassKind::EngineObject) {
      equal = *static_cast<const Ref<Object>*>(a->object) ==
              *static_cast<const Ref<Object>*>(b->object);
    } else {
      equal = RootPointer(*a) == RootPointer(*b);
    }
  }
  lua_pushboolean(L, equal);
  return 1;
}

// A new table whose lookups fall back to the base's table; returns its registry reference.
int NewChainedTable(lua_State* L, int baseTable) {
  lua_newtable(L);
  if (baseTable != LUA_NOREF) {
    lua_createtable(L, 0, 1);
    lua_rawgeti(L, LUA_REGISTRYINDEX, baseTable);
    lua_setfield(L, -2, "__index");
    lua_setmetatable(L, -2);
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void PushRef(lua_State* L, int ref) { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }

int NewMetatable(lua_State* L, const ClassInfo& info, bool owning) {
  lua_createtable(L, 0, 6);
  lua_pushboolean(L, 1);
  lua_rawsetp(L, -2, BoxKey());
  lua_pushstring(L, info.name.c_str());
  lua_setfield(L, -2, "__name");
  PushRef(L, info.getters);
  PushRef(L, info.methods);
  lua_pushcclosure(L, Index, 2);
  lua_setfield(L, -2, "__index");
  PushRef(L, info.setters);
  PushRef(L, info.getters);
  lua_pushlightuserdata(L, const_cast<ClassInfo*>(&info));
  lua_pushcclosure(L, NewIndex, 3);
  lua_setfield(L, -2, "__newindex");
  if (owning) {
    lua_pushcfunction(L, Collect);
    lua_setfield(L, -2, "__gc");
  }
  if (info.kind != ClassKind::Value) {
    lua_pushcfunction(L, IdentityEqual);
    lua_setfield(L, -2, "__eq");
  }
  return luaL_ref(L, LUA_REGISTRYINDEX);
}

void SetUpClassTable(lua_State* L, ClassInfo& info) {
  PushNamespace(L, info.name);
  lua_createtable(L, 0, 2);
  PushRef(L, info.staticGetters);
  lua_pushcclosure(L, StaticIndex, 1);
  lua_setfield(L, -2, "__index");
  PushRef(L, info.staticSetters);
  PushRef(L, info.staticGetters);
  lua_pushlightuserdata(L, &info);
  lua_pushcclosure(L, StaticNewIndex, 3);
  lua_setfield(L, -2, "__newindex");
  lua_setmetatable(L, -2);
  lua_pop(L, 1);
}

void CreateTables(lua_State* L, ClassInfo& info) {
  const ClassInfo* base = info.base;
  info.methods = NewChainedTable(L, base ? base->methods : LUA_NOREF);
  info.getters = NewChainedTable(L, base ? base->getters : LUA_NOREF);
  info.setters = NewChainedTable(L, base ? base->setters : LUA_NOREF);
  info.staticGetters = NewChainedTable(L, LUA_NOREF);
  info.staticSetters = NewChainedTable(L, LUA_NOREF);
  info.ownedMetatable = NewMetatable(L, info, true);
  if (info.kind == ClassKind::Plain) info.pointerMetatable = NewMetatable(L, info, false);
  if (info.kind == ClassKind::EngineObject && !base) {
    // Every engine object answers x:IsNull(), destroyed ones included.
    PushRef(L, info.methods);
    lua_pushcfunction(L, IsNullFunction);
    lua_setfield(L, -2, "IsNull");
    lua_pop(L, 1);
  }
  SetUpClassTable(L, info);
}

const ClassInfo* CheckedBase(lua_State* L, const ClassSpec& spec) {
  if (!spec.base) return nullptr;
  const ClassInfo& base = RequireClass(L, *spec.base);
  if (base.kind != spec.kind) {
    throw std::logic_error(std::string(spec.name) + " and its base " + base.name +
                           " are bound as different kinds of class");
  }
  return &base;
}

}  // namespace

ClassInfo& DefineClass(lua_State* L, const ClassSpec& spec) {
  auto& slot = Data(L).classes[std::type_index(*spec.type)];
  if (slot) {
    if (slot->name != spec.name) {
      throw std::logic_error("the class " + slot->name + " is bound again as " +
                             std::string(spec.name));
    }
    return *slot;
  }
  auto info = std::make_unique<ClassInfo>();
  info->type = spec.type;
  info->name = spec.name;
  info->kind = spec.kind;
  info->base = CheckedBase(L, spec);
  info->toBase = spec.toBase;
  CreateTables(L, *info);
  if (info->base) {
    const_cast<ClassInfo*>(info->base)->derived.push_back({info.get(), spec.fromBase});
  }
  slot = std::move(info);
  return *slot;
}

}  // namespace engine::lua
