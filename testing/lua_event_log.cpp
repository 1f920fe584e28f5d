/*
 * Writes a Lua entry module and the map file that names it into the world's source folder, packs
 * them, restarts the Lua host and steps frames until its scripts are loaded. From then on the
 * events gather in the Lua global `events`. Events() copies that table out on each call, and
 * nothing is kept on the C++ side.
 */
#include "testing/lua_event_log.h"

#include <gtest/gtest.h>

#include <lua.hpp>

#include "shell/content/res_manager.h"
#include "shell/luahost/lua_manager.h"
#include "testing/files.h"
#include "testing/packed_application.h"

namespace testing {

namespace {

// select('#', ...) counts nil arguments as well, trailing ones included. math.type tells integers
// from floats, so 3 is recorded as "integer:3" and 3.0 as "float:3.0".
const char* kMain = R"(
events = {}
Shell.Common.Utils.LuaManager.Instance:SetDispathcLuaEventFunc(function(name, ...)
  local parts = { tostring(name) }
  for i = 1, select('#', ...) do
    local v = select(i, ...)
    parts[#parts + 1] = (math.type(v) or type(v)) .. ':' .. tostring(v)
  end
  events[#events + 1] = table.concat(parts, ' ')
end)
)";

}  // namespace

LuaEventLog::LuaEventLog(TestWorld& world) {
  WriteText(world.Root() / "source/Assets/Scripts/Main.txt", kMain);
  WriteText(world.Root() / "source/Assets/Configs/LuaMapFile.txt",
            R"({"target":["Assets/Scripts/Main.txt"]})");
  if (!PackSourceAsApplication(world)) return;
  auto& host = Common::Utils::LuaManager::Instance();
  host.RestartLua(nullptr);
  for (int frame = 0; frame < 30 && !host.ScriptsLoaded(); ++frame) {
    Common::Utils::ResManager::Instance().OnUpdate();
    world.Step();
  }
  if (!host.ScriptsLoaded() || host.Failed() > 0) ADD_FAILURE() << "the event log did not start";
}

std::vector<std::string> LuaEventLog::Events() const {
  std::vector<std::string> events;
  lua_State* L = Common::Utils::LuaManager::Instance().LuaEnv();
  if (!L) return events;
  lua_getglobal(L, "events");
  if (lua_istable(L, -1)) {
    const lua_Integer count = static_cast<lua_Integer>(lua_rawlen(L, -1));
    for (lua_Integer i = 1; i <= count; ++i) {
      // Each pop puts the table back at -1, where the next lua_rawgeti expects it.
      lua_rawgeti(L, -1, i);
      events.emplace_back(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
  return events;
}

}  // namespace testing
