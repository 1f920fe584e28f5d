#include "engine/lua/binding/lua_bindings.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine::lua {

void LuaBindings::Add(std::string name, Bind bind) {
  auto listed = [&name](const auto& entry) { return entry.first == name; };
  if (std::ranges::any_of(entries_, listed)) return;
  entries_.emplace_back(std::move(name), std::move(bind));
}

void LuaBindings::BindAll(lua_State* L) const {
  for (const auto& [name, bind] : entries_) bind(L);
}

std::vector<std::string> LuaBindings::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, bind] : entries_) names.push_back(name);
  return names;
}

void BindState(lua_State* L, AddLayer addLayer) {
  LuaBindings& bindings = World::Current().Service<LuaBindings>();
  addLayer(bindings);
  bindings.BindAll(L);
}

}  // namespace engine::lua
