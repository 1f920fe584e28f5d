#pragma once

#include <lua.hpp>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/lua/binding/class_info.h"

namespace engine::lua {

// Whether a Lua state is still open. The state's own token expires when lua_close finalizes the
// side table; the owner of the state may add one of its own (Binder::SetStateLifetime).
struct StateLifetime {
  std::weak_ptr<const void> own;
  std::optional<std::weak_ptr<const void>> external;

  bool Alive() const { return !own.expired() && (!external || !external->expired()); }
  // The token that expires first when the state closes: the owner's, when it gave one.
  std::weak_ptr<const void> Token() const { return external ? *external : own; }
};

// What the binding keeps per Lua state, in a registry userdata that lua_close destroys. It is
// made before any bound object and Lua finalizes in reverse order of creation, so it goes last.
struct StateData {
  std::shared_ptr<const void> own = std::make_shared<char>(0);
  std::optional<std::weak_ptr<const void>> external;
  std::unordered_map<std::type_index, std::unique_ptr<ClassInfo>> classes;
  std::vector<std::unique_ptr<OverloadSet>> sets;
  std::unordered_map<std::string, OverloadSet*> functions;  // namespace functions, by path

  StateLifetime Lifetime() const { return {own, external}; }
};

StateData& Data(lua_State* L);

const ClassInfo* FindClass(lua_State* L, const std::type_info& type);
// Throws std::logic_error naming the type when it was never registered.
const ClassInfo& RequireClass(lua_State* L, const std::type_info& type);
// The registered name, or the C++ name for an unregistered type (for error texts).
std::string ClassNameOf(lua_State* L, const std::type_info& type);

// A new, empty overload set owned by the state.
OverloadSet& NewOverloadSet(lua_State* L, std::string name, bool method);

}  // namespace engine::lua
