/*
 * Replaces the Lua host's event dispatcher with a script function that keeps each event as text,
 * so tests can compare what was sent. RecordLuaEvents must run before RecordedEvents, which reads
 * the global table it creates.
 */
#include "shell/platform/lua_event_recorder.h"

#include <lua.hpp>

#include "engine/lua/binding/lua_function.h"
#include "shell/luahost/lua_manager.h"

namespace Game::Plat {

void RecordLuaEvents() {
  auto& host = Common::Utils::LuaManager::Instance();
  // An empty script list: the state starts and no script loads.
  host.StartRoutine(host.RestartLua(std::string(R"({"target": []})"), nullptr));
  lua_State* L = host.LuaEnv();
  luaL_dostring(L, R"(
    recorded = {}
    function record(...)
      local parts = {}
      for i = 1, select('#', ...) do parts[i] = tostring((select(i, ...))) end
      recorded[#recorded + 1] = table.concat(parts, '|')
    end)");
  lua_getglobal(L, "record");
  host.SetDispathcLuaEventFunc(engine::lua::LuaFunction(L, -1));
  lua_pop(L, 1);
}

std::string RecordedEvents() {
  lua_State* L = Common::Utils::LuaManager::Instance().LuaEnv();
  luaL_dostring(L, "return table.concat(recorded, ';')");
  // Copied before the pop, after which Lua may free the string.
  std::string events = lua_tostring(L, -1);
  lua_pop(L, 1);
  return events;
}

}  // namespace Game::Plat
