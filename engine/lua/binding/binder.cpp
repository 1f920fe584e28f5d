#include "engine/lua/binding/binder.h"

#include <string>

#include "engine/lua/binding/binding_state.h"
#include "engine/lua/binding/namespace_table.h"

namespace engine::lua {

void Binder::SetStateLifetime(lua_State* L, std::weak_ptr<const void> lifetime) {
  Data(L).external = std::move(lifetime);
}

void Binder::DefineEnum(std::string_view name,
                        const std::vector<std::pair<std::string_view, lua_Integer>>& values) {
  PushNamespace(L_, name);
  for (const auto& [key, value] : values) {
    lua_pushlstring(L_, key.data(), key.size());
    lua_pushinteger(L_, value);
    lua_rawset(L_, -3);
  }
  lua_pop(L_, 1);
}

void Binder::AddFunction(std::string_view path, std::unique_ptr<Callable> callable) {
  OverloadSet*& set = Data(L_).functions[std::string(path)];
  if (set) return set->Add(std::move(callable));
  std::string_view name = PushParentNamespace(L_, path);
  set = &NewOverloadSet(L_, std::string(name), false);
  set->Add(std::move(callable));
  lua_pushlstring(L_, name.data(), name.size());
  PushOverloadSet(L_, *set);
  lua_rawset(L_, -3);
  lua_pop(L_, 1);
}

}  // namespace engine::lua
