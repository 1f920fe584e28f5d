#pragma once

#include <functional>
#include <lua.hpp>
#include <string>
#include <utility>
#include <vector>

namespace engine::lua {

// What every Lua state of a World is bound with: an ordered list of named binding functions, a
// World service. Each layer has one add-function that first calls the add-functions of the layers
// it stands on and then adds its own entries; adding a name that is listed already does nothing,
// so the list always runs lower layers first, whoever added them.
class LuaBindings {
 public:
  using Bind = std::function<void(lua_State*)>;

  void Add(std::string name, Bind bind);
  // Runs every entry on `L`, in the order they were added.
  void BindAll(lua_State* L) const;
  std::vector<std::string> Names() const;

 private:
  std::vector<std::pair<std::string, Bind>> entries_;
};

// A layer's add-function.
using AddLayer = void (*)(LuaBindings&);

// How a Lua state is bound, in the host and in tests alike: `addLayer` adds its layer (and the
// layers below) to the current World's LuaBindings, then the whole list runs on `L`, so entries
// that a higher layer added there are bound too.
void BindState(lua_State* L, AddLayer addLayer);

}  // namespace engine::lua
