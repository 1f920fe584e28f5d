#include "engine/lua/binding/object_handle.h"

#include "engine/core/ref.h"

namespace engine::lua {

namespace {

// Every bound metatable carries this key, which tells our userdata from anyone else's.
const char kBoxKey = 0;

Resolved Descend(const ClassInfo& cls, void* object) {
  for (const ClassInfo::Derived& derived : cls.derived) {
    if (!derived.fromBase) continue;
    if (void* cast = derived.fromBase(object)) return Descend(*derived.info, cast);
  }
  return {&cls, object};
}

void PushWithMetatable(lua_State* L, int metatable) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, metatable);
  lua_setmetatable(L, -2);
}

}  // namespace

const void* BoxKey() { return &kBoxKey; }

Box* ToBox(lua_State* L, int index) {
  void* data = lua_touserdata(L, index);
  if (!data || !lua_getmetatable(L, index)) return nullptr;
  bool ours = lua_rawgetp(L, -1, &kBoxKey) != LUA_TNIL;
  lua_pop(L, 2);
  return ours ? static_cast<Box*>(data) : nullptr;
}

Object* HandleTarget(const Box& box) {
  if (box.cls->kind != ClassKind::EngineObject) return nullptr;
  return static_cast<const Ref<Object>*>(box.object)->Get();
}

void* UpcastTo(const Box& box, const std::type_info& target) {
  if (box.cls->kind == ClassKind::EngineObject) return nullptr;
  void* object = box.object;
  for (const ClassInfo* at = box.cls; at; at = at->base) {
    if (*at->type == target) return object;
    if (at->toBase) object = at->toBase(object);
  }
  return nullptr;
}

Resolved MostDerived(lua_State* L, const ClassInfo& start, void* object,
                     const std::type_info& dynamic, void* complete) {
  if (dynamic == *start.type) return {&start, object};
  const ClassInfo* exact = FindClass(L, dynamic);
  if (exact && HasAncestor(*exact, *start.type)) return {exact, complete};
  return Descend(start, object);
}

void PushHandle(lua_State* L, const ClassInfo& cls, Object& object) {
  PushOwned<Ref<Object>>(L, cls, &object);
}

void PushPointer(lua_State* L, const ClassInfo& cls, void* object) {
  auto* box = static_cast<Box*>(lua_newuserdatauv(L, sizeof(Box), 0));
  *box = {&cls, object, nullptr};
  PushWithMetatable(L, cls.pointerMetatable);
}

void SetOwnedMetatable(lua_State* L, const ClassInfo& cls) {
  PushWithMetatable(L, cls.ownedMetatable);
}

bool IsNullAt(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return true;
  const Box* box = ToBox(L, index);
  return box && box->cls->kind == ClassKind::EngineObject && !HandleTarget(*box);
}

int IsNullFunction(lua_State* L) {
  lua_pushboolean(L, IsNullAt(L, 1));
  return 1;
}

std::string TypeNameAt(lua_State* L, int index) {
  if (lua_isnone(L, index)) return "no value";
  if (const Box* box = ToBox(L, index)) return box->cls->name;
  return luaL_typename(L, index);
}

}  // namespace engine::lua
