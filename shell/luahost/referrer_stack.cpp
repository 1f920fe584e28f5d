#include "shell/luahost/referrer_stack.h"

#include <fmt/format.h>

#include <memory>
#include <string>

#include "engine/core/ref.h"
#include "engine/lua/binding/object_handle.h"
#include "engine/lua/binding/registry_reference.h"

namespace engine::lua {

namespace {

using Common::Utils::Referrer;

// A float with an integral value keys as that integer, as Lua's own tables key it.
Referrer NumberReferrer(lua_State* L, int index) {
  // Converted on a copy: lua_tolstring turns a number into a string in place.
  lua_pushvalue(L, index);
  std::size_t length = 0;
  const char* text = lua_tolstring(L, -1, &length);
  std::string display(text, length);
  lua_pop(L, 1);
  int integral = 0;
  const lua_Integer integer = lua_tointegerx(L, index, &integral);
  if (integral) return Referrer::Value(fmt::format("number:{}", integer), std::move(display));
  return Referrer::Value(fmt::format("number:{}", lua_tonumber(L, index)), std::move(display));
}

Referrer BoxReferrer(lua_State* L, int index, const Box& box) {
  if (box.cls->kind == ClassKind::EngineObject) {
    if (auto held = static_cast<const Ref<Object>*>(box.object)->Allocation()) {
      return Referrer::Of(*held);
    }
  } else if (box.cls->kind == ClassKind::Plain) {
    return Referrer::Identity(box.object, box.cls->name);
  }
  // A copied value, or an object already freed: this userdata is the identity.
  return Referrer::Identity(lua_topointer(L, index), box.cls->name,
                            std::make_shared<const RegistryReference>(L, index));
}

}  // namespace

Referrer Stack<Referrer>::Check(lua_State* L, int index) {
  index = lua_absindex(L, index);
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL:
      return {};
    case LUA_TSTRING:
      return Referrer(std::string(CheckStringView(L, index)));
    case LUA_TBOOLEAN:
      return lua_toboolean(L, index) ? Referrer::Value("boolean:true", "True")
                                     : Referrer::Value("boolean:false", "False");
    case LUA_TNUMBER:
      return NumberReferrer(L, index);
    default:
      break;
  }
  if (const Box* box = ToBox(L, index)) return BoxReferrer(L, index, *box);
  return Referrer::Identity(lua_topointer(L, index), luaL_typename(L, index),
                            std::make_shared<const RegistryReference>(L, index));
}

}  // namespace engine::lua
