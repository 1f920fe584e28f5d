#include "engine/lua/binding/class_binder.h"

#include <string>

#include "engine/lua/binding/binding_state.h"
#include "engine/lua/binding/namespace_table.h"

namespace engine::lua {

namespace {

using SetMap = std::unordered_map<std::string, OverloadSet*>;

// Adds to the set named `name`; when the set is new, pushes its function and returns true.
bool AddOverload(lua_State* L, SetMap& sets, std::string_view name, bool method,
                 std::unique_ptr<Callable> callable) {
  OverloadSet*& set = sets[std::string(name)];
  bool made = set == nullptr;
  if (made) set = &NewOverloadSet(L, std::string(name), method);
  set->Add(std::move(callable));
  if (made) PushOverloadSet(L, *set);
  return made;
}

// Pops the value on top into table[name], raw, for the table with registry reference `table`.
void StoreIn(lua_State* L, int table, std::string_view name) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, table);
  lua_pushlstring(L, name.data(), name.size());
  lua_rotate(L, -3, -1);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// table[name] = the set (or nil), as light userdata.
void StoreSet(lua_State* L, int table, std::string_view name, const OverloadSet* set) {
  if (set) {
    lua_pushlightuserdata(L, const_cast<OverloadSet*>(set));
  } else {
    lua_pushnil(L);
  }
  StoreIn(L, table, name);
}

const OverloadSet* SingleSet(lua_State* L, std::string_view name, bool method,
                             std::unique_ptr<Callable> callable) {
  if (!callable) return nullptr;
  OverloadSet& set = NewOverloadSet(L, std::string(name), method);
  set.Add(std::move(callable));
  return &set;
}

}  // namespace

void ClassBinderBase::AddMethod(std::string_view name, std::unique_ptr<Callable> callable) {
  if (AddOverload(L_, info_->methodSets, name, true, std::move(callable))) {
    StoreIn(L_, info_->methods, name);
  }
}

void ClassBinderBase::AddStaticMethod(std::string_view name, std::unique_ptr<Callable> callable) {
  if (!AddOverload(L_, info_->staticSets, name, false, std::move(callable))) return;
  PushNamespace(L_, info_->name);
  lua_pushlstring(L_, name.data(), name.size());
  lua_rotate(L_, -3, -1);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

void ClassBinderBase::AddMetamethod(std::string_view event, std::unique_ptr<Callable> callable) {
  if (!AddOverload(L_, info_->metamethodSets, event, false, std::move(callable))) return;
  if (info_->pointerMetatable != LUA_NOREF) {
    lua_pushvalue(L_, -1);
    StoreIn(L_, info_->pointerMetatable, event);
  }
  StoreIn(L_, info_->ownedMetatable, event);
}

void ClassBinderBase::SetProperty(std::string_view name, std::unique_ptr<Callable> getter,
                                  std::unique_ptr<Callable> setter) {
  StoreSet(L_, info_->getters, name, SingleSet(L_, name, true, std::move(getter)));
  StoreSet(L_, info_->setters, name, SingleSet(L_, name, true, std::move(setter)));
}

void ClassBinderBase::SetStaticProperty(std::string_view name, std::unique_ptr<Callable> getter,
                                        std::unique_ptr<Callable> setter) {
  StoreSet(L_, info_->staticGetters, name, SingleSet(L_, name, false, std::move(getter)));
  StoreSet(L_, info_->staticSetters, name, SingleSet(L_, name, false, std::move(setter)));
}

}  // namespace engine::lua
