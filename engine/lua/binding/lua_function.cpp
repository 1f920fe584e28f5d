#include "engine/lua/binding/lua_function.h"

namespace engine::lua {

LuaFunction::LuaFunction(lua_State* L, int index)
    : reference_(std::make_shared<const RegistryReference>(L, index)) {}

void LuaFunction::CallWith(const std::function<int(lua_State*)>& push) const {
  if (!StateAlive()) return;
  auto work = [&](lua_State* state) {
    reference_->Push(state);
    int count = push ? push(state) : 0;
    lua_call(state, count, 0);
  };
  RunProtected(reference_->State(), work);
}

}  // namespace engine::lua
