/*
 * Drives the Lua host through real frames: scripts are written as text files, packed, loaded
 * through the resource manager and run in a Lua state. Time moves only when a test steps the
 * world, so the number of steps decides how far a preload has come. Tests that restart with just a
 * progress callback load the list by its key and use Frame, which also pumps the resource queue;
 * those that pass the list's text skip that load and step the world alone. Outcomes are read from
 * Lua globals, the log and the host's counters. The closing tests check the key and list readers
 * without a world.
 */
#include "shell/luahost/lua_manager.h"

#include <gtest/gtest.h>

#include <lua.hpp>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/scene_object.h"
#include "engine/lua/binding/lua_bindings.h"
#include "engine/lua/lua_runtime.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/serialization.h"
#include "shell/luahost/lua_event_stack.h"
#include "testing/files.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;
using engine::LogType;

// An entry module that counts its life-cycle calls in the global table `seen`.
const char* kMain = R"(
seen = seen or { Awake = 0, Init = 0, Update = 0, LateUpdate = 0, dt = 0 }
function Awake() seen.Awake = seen.Awake + 1 end
function Init() seen.Init = seen.Init + 1 end
function Update(dt) seen.Update = seen.Update + 1; seen.dt = dt end
function LateUpdate(dt) seen.LateUpdate = seen.LateUpdate + 1 end
)";

class LuaHostTest : public ::testing::Test {
 protected:
  // Packs the scripts and points the world's catalog at them.
  void Pack(const std::map<std::string, std::string>& scripts) {
    fs::path source = world.Root() / "source";
    for (const auto& [key, text] : scripts) testing::WriteText(source / key, text);
    // ASSERT_TRUE needs a function that returns void, and a failure leaves Pack but not the test
    // that called it.
    ASSERT_TRUE(testing::PackSourceAsApplication(world));
  }

  // One frame as the game runs it: the resource queue is pumped, then the world steps.
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      ResManager::Instance().OnUpdate();
      // The step of 0.25 has an exact binary form, so a script that is handed it prints "0.25".
      world.Step(1, 0.25f);
    }
  }

  // Evaluates a Lua expression in the host's state.
  std::string Eval(const std::string& expression) {
    // Needs an open state. The value passes through tostring and the global `result`, so nil reads
    // as "nil", a boolean as "true" or "false", and a script's own `result` is overwritten.
    lua_State* L = LuaManager::Instance().LuaEnv();
    engine::Status ran = LuaManager::Instance().Runtime()->DoString(
        "result = tostring(" + expression + ")", "=eval");
    EXPECT_TRUE(ran) << ran.error().message;
    lua_getglobal(L, "result");
    std::string result = lua_tostring(L, -1);
    lua_pop(L, 1);
    return result;
  }

  // Counts the handles kept under the host's referrer. The number grows as loads are started and
  // falls to zero when the host unloads them, so it shows how far the start loop has come.
  size_t HandlesHeld() {
    auto& held = ResManager::Instance().m_dictObjectAssets;
    auto found = held.find(Referrer::Of(LuaManager::Instance()));
    return found == held.end() ? 0 : found->second.size();
  }

  testing::TestWorld world;
};

TEST_F(LuaHostTest, APreloadStartsNineteenThenTwentyPerFrameAndTheLastKeyAlone) {
  std::map<std::string, std::string> scripts{{"Assets/Scripts/Main.txt", kMain}};
  // With "Main" this makes 45 keys, enough for two full waits of twenty and a rest.
  for (int i = 1; i < 45; ++i) scripts["Assets/Scripts/S" + std::to_string(i) + ".txt"] = "";
  Pack(scripts);
  std::string list = R"({"target":[)";
  // The map yields its keys in order, so "Main.txt" comes before "S1.txt" and is the first key to
  // load; it must still run after the others.
  for (const auto& [key, text] : scripts) list += "\"" + key + "\",";
  // The comma after the last key becomes the closing bracket.
  list.back() = ']';
  list += "}";

  LuaManager& host = LuaManager::Instance();
  host.StartRoutine(host.RestartLua(list, nullptr));
  std::vector<size_t> started;
  for (int frame = 0; frame < 4; ++frame) {
    world.Step();
    started.push_back(HandlesHeld());
  }
  // Running totals after each frame: the loop waits before keys 20, 40 and 45, so the frames start
  // 19, 20, 5 and 1 loads.
  EXPECT_EQ(started, (std::vector<size_t>{19, 39, 44, 45}));
  world.Step(2);
  EXPECT_EQ(host.Current(), 45);
  EXPECT_TRUE(host.InitCompleted());
  EXPECT_EQ(HandlesHeld(), 0u);  // released once every script is cached
}

// The only key is also the last one, and the loop waits a frame before the last key, so the first
// step starts no load.
TEST_F(LuaHostTest, OneKeyStartsOneFrameAfterTheLoopBegins) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.StartRoutine(host.RestartLua(R"({"target":["Assets/Scripts/Main.txt"]})", nullptr));
  world.Step();  // the parse frame ends; the loop begins
  EXPECT_EQ(HandlesHeld(), 0u);
  world.Step();
  EXPECT_EQ(HandlesHeld(), 1u);
}

TEST_F(LuaHostTest, FailedScriptsAreCountedAndProgressFollowsCompletions) {
  Pack({{"Assets/Scripts/Main.txt", kMain}, {"Assets/Scripts/A.txt", "return 1"}});
  std::vector<float> progress;
  LuaManager& host = LuaManager::Instance();
  // "Missing.txt" is listed but not packed. Its failure still counts as a completion, which lets
  // the progress reach 1 and "Main" run.
  host.StartRoutine(host.RestartLua(
      R"({"target":["Assets/Scripts/A.txt","Assets/Scripts/Missing.txt","Assets/Scripts/Main.txt"]})",
      [&](float fraction) { progress.push_back(fraction); }));
  world.Step(5);
  // Exact comparison holds because the host divides the same two floats.
  EXPECT_EQ(progress, (std::vector<float>{1.0f / 3, 2.0f / 3, 1.0f}));
  EXPECT_EQ(host.Total(), 3);
  EXPECT_EQ(host.Failed(), 1);
  EXPECT_TRUE(world.Logged(LogType::Log, "LuaManager preload done: 3 scripts, 1 failed"));
  EXPECT_EQ(world.Messages(LogType::Error).size(), 1u);
}

TEST_F(LuaHostTest, TheLifeCycleRunsAwakeAndInitOnceAndTheFrameMomentsEveryFrame) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  ASSERT_TRUE(host.InitCompleted());
  EXPECT_EQ(Eval("seen.Awake"), "1");
  EXPECT_EQ(Eval("seen.Init"), "1");
  EXPECT_EQ(Eval("seen.dt"), "0.25");
  // How many frames pass before "Main" is bound is not fixed here, so the count is read first and
  // the next two frames are measured against it.
  int updates = std::stoi(Eval("seen.Update"));
  Frame(2);
  EXPECT_EQ(std::stoi(Eval("seen.Update")), updates + 2);
  // Equal totals show that both frame functions were bound in the same frame and have been called
  // as often since.
  EXPECT_EQ(Eval("seen.LateUpdate"), std::to_string(updates + 2));

  // A global set between two restarts shows that the state is kept. `seen` survives as well, since
  // "Main" creates it only when it is absent, so "Awake" counts to 2 while "Init", which belongs
  // to the component's start, stays at 1.
  host.SafeDoString("kept = 42");
  host.RestartLua(nullptr);
  Frame(6);
  EXPECT_EQ(Eval("seen.Awake"), "2");
  EXPECT_EQ(Eval("seen.Init"), "1");
  EXPECT_EQ(Eval("kept"), "42");
}

TEST_F(LuaHostTest, RequireIsServedFromTheCacheScriptsFolderFirst) {
  // Two keys map to the module "Game.UI.Login", one in each folder, so the value returned tells
  // which one the loader picked.
  Pack({{"Assets/Scripts/Main.txt", kMain},
        {"Assets/Scripts/Game/UI/Login.txt", "return 'from Scripts'"},
        {"Assets/Game/UI/Login.txt", "return 'from Assets'"},
        {"Assets/Game/Only.txt", "return 'only in Assets'"}});
  LuaManager& host = LuaManager::Instance();
  host.StartRoutine(host.RestartLua(
      R"({"target":["Assets/Scripts/Game/UI/Login.txt","Assets/Game/UI/Login.txt","Assets/Game/Only.txt","Assets/Scripts/Main.txt"]})",
      nullptr));
  world.Step(6);
  EXPECT_EQ(Eval("require 'Game.UI.Login'"), "from Scripts");
  EXPECT_EQ(Eval("require 'Game.Only'"), "only in Assets");
  lua_State* L = host.LuaEnv();
  // Run directly on the state rather than through the host, so the error message stays on top of
  // the stack to be read.
  EXPECT_NE(luaL_dostring(L, "require 'Game.Nothing'"), LUA_OK);
  EXPECT_NE(
      std::string(lua_tostring(L, -1)).find("no cached script 'Assets/Scripts/Game/Nothing.txt'"),
      std::string::npos);
}

TEST_F(LuaHostTest, TheEventBusDropsEventsUntilADispatcherIsSetAndKeepsArgumentTypes) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  // The host has a state but no dispatcher yet; the event is dropped without an error.
  EXPECT_NO_THROW(host.DispathcLuaEvent({std::string("FS_ON_EARLY")}));

  // The arguments are counted with select('#', ...), since a nil among them would make the length
  // of a table unreliable. math.type tells integer from float and gives nil for other values, for
  // which type takes over.
  host.SafeDoString(R"(
    events = {}
    function dispatch(...)
      local n = select('#', ...)
      local parts = {}
      for i = 1, n do
        local v = select(i, ...)
        parts[#parts + 1] = (math.type(v) or type(v)) .. ':' .. tostring(v)
      end
      events[#events + 1] = table.concat(parts, ' ')
      if select(1, ...) == 'FS_CMD_FAIL' then error('dispatcher failed') end
    end)");
  lua_State* L = host.LuaEnv();
  lua_getglobal(L, "dispatch");
  host.SetDispathcLuaEventFunc(engine::lua::LuaFunction(L, -1));
  lua_pop(L, 1);
  // The nil has a value after it, so a call that stopped at the first nil would lose the last
  // `false`.
  host.DispathcLuaEvent({std::string("FS_CMD_TEST"), std::int64_t{7}, 2.5, std::string("text"),
                         true, nullptr, false});
  EXPECT_EQ(Eval("events[1]"),
            "string:FS_CMD_TEST integer:7 float:2.5 string:text boolean:true nil:nil "
            "boolean:false");
  host.SafeDoString("function dispatch(name, unit) seenUnit = unit.Name end");
  // Redefining the global does not change the function the host already holds, so the new one has
  // to be fetched and set again.
  lua_getglobal(L, "dispatch");
  host.SetDispathcLuaEventFunc(engine::lua::LuaFunction(L, -1));
  lua_pop(L, 1);
  auto unit = engine::SceneObject::Create("Knight");
  // The object arrives as something the script can index: its Name is read back below.
  host.DispathcLuaEvent(
      {std::string("FS_CMD_NETCODE_UNIT_SPAWNED"), engine::Ref<engine::Object>(unit.Get())});
  EXPECT_EQ(Eval("seenUnit"), "Knight");
  // Events differ from the frame callbacks here: a dispatcher's error is thrown to the code that
  // raised the event, with message and traceback kept apart.
  try {
    host.SafeDoString("function dispatch() error('dispatcher failed') end");
    lua_getglobal(L, "dispatch");
    host.SetDispathcLuaEventFunc(engine::lua::LuaFunction(L, -1));
    lua_pop(L, 1);
    host.DispathcLuaEvent({std::string("FS_CMD_FAIL")});
    FAIL() << "a dispatcher error must reach the raiser";
  } catch (const engine::lua::LuaError& error) {
    EXPECT_NE(std::string(error.what()).find("dispatcher failed"), std::string::npos);
    EXPECT_NE(error.Traceback().find("stack traceback:"), std::string::npos);
  }
}

// Texts of every length up to a few words, with a NUL at each place or none, reach the
// dispatcher whole; every event, failed or not, leaves the stack as it found it.
TEST_F(LuaHostTest, TheEventBusPassesEveryTextWholeAndLeavesTheStackAsItWas) {
  LuaManager& host = LuaManager::Instance();
  // The state is created before the keys are read, so even an empty list leaves one open. That is
  // enough here, and nothing has to be packed.
  host.StartRoutine(host.RestartLua(R"({"target":[]})", nullptr));
  host.SafeDoString(R"(
    function dispatch(name, text)
      if name == 'FS_CMD_FAIL' then error('dispatcher failed') end
      seen = text
    end)");
  lua_State* L = host.LuaEnv();
  lua_getglobal(L, "dispatch");
  host.SetDispathcLuaEventFunc(engine::lua::LuaFunction(L, -1));
  lua_pop(L, 1);
  // The height every later check compares with, taken once the dispatcher has been popped.
  const int top = lua_gettop(L);
  // Lengths 0 to 40 with a NUL at each place or none make 861 events, the sum of 1 to 41.
  for (std::size_t length = 0; length <= 40; ++length) {
    for (std::size_t nul = 0; nul <= length; ++nul) {  // nul == length: none
      std::string text;
      // The repeated bytes are not valid UTF-8, so a text that went through a conversion on its
      // way would come back changed.
      for (std::size_t i = 0; i < length; ++i) text += static_cast<char>("x\x80\xff\x01"[i % 4]);
      if (nul < length) text[nul] = '\0';
      host.DispathcLuaEvent({std::string("FS_CMD_TEXT"), text});
      lua_getglobal(L, "seen");
      std::size_t size = 0;
      const char* seen = lua_tolstring(L, -1, &size);
      // Built from pointer and length; from the pointer alone the copy would end at the first NUL.
      EXPECT_EQ(std::string(seen, size), text) << "length " << length << ", NUL at " << nul;
      lua_pop(L, 1);
    }
  }
  EXPECT_EQ(lua_gettop(L), top);
  EXPECT_THROW(host.DispathcLuaEvent({std::string("FS_CMD_FAIL")}), engine::lua::LuaError);
  EXPECT_EQ(lua_gettop(L), top);
  // More elements than a Lua stack can hold.
  const std::vector<LuaManager::LuaEventArgument> tooMany(1'000'000, nullptr);
  try {
    host.DispathcLuaEvent(tooMany);
    ADD_FAILURE() << "an event the stack cannot hold must fail";
  } catch (const engine::lua::LuaError& error) {
    EXPECT_NE(std::string(error.what()).find("too many arguments"), std::string::npos);
  }
  EXPECT_EQ(lua_gettop(L), top);
}

// An element that cannot be pushed (an engine object, on a state without the bindings) fails
// the event, and the elements pushed before it are taken back.
TEST_F(LuaHostTest, AnEventElementThatCannotBePushedTakesBackTheOnesBeforeIt) {
  lua_State* L = luaL_newstate();
  auto unit = engine::SceneObject::Create("Knight");
  // Stands for a value the caller already had on the stack. After the failure it must be the one
  // thing left, neither removed nor buried under the name and the integer.
  lua_pushinteger(L, 1);
  EXPECT_THROW(engine::lua::PushEvent(L, {std::string("FS_CMD_TEST"), std::int64_t{7},
                                          engine::Ref<engine::Object>(unit.Get())}),
               std::logic_error);
  EXPECT_EQ(lua_gettop(L), 1);
  lua_close(L);
}

TEST_F(LuaHostTest, AnErrorInMainIsReportedOnceWithItsTraceback) {
  Pack({{"Assets/Scripts/Main.txt", "function Awake() error('awake failed') end"}});
  LuaManager::Instance().RestartLua(nullptr);
  Frame(6);
  // "Awake" fails after "Main" itself has run, and the host counts as initialised only once both
  // have succeeded.
  EXPECT_FALSE(LuaManager::Instance().InitCompleted());
  std::vector<std::string> reports;
  // Looks through entries of every type, so a second report under another type would be found too.
  // The host logs the error and rethrows it, and the load's completion catches it, which is why
  // one entry and no exception entry is expected.
  for (const engine::LogEntry& entry : world.Logs()) {
    if (entry.message.find("awake failed") != std::string::npos) reports.push_back(entry.message);
  }
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].rfind("engine.lua exception: ", 0), 0u) << reports[0];
  EXPECT_NE(reports[0].find("\n stack traceback:"), std::string::npos) << reports[0];
  EXPECT_EQ(world.Messages(LogType::Exception).size(), 0u);
}

TEST_F(LuaHostTest, AReportKeepsAMessageThatHoldsATracebackWhole) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager::Instance().RestartLua(nullptr);
  Frame(6);
  // Level 0 adds no position, so the message begins with "outer". It holds a "stack traceback:"
  // line of its own, and a split at the first such line would cut it short.
  LuaManager::Instance().SafeDoString("error('outer\\nstack traceback:\\n\\tinner', 0)");
  const auto errors = world.Messages(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  // The expected start is the prefix, the whole message with its inner traceback, then the line
  // break and blank before the real traceback.
  EXPECT_EQ(errors[0].rfind(
                "engine.lua exception: outer\nstack traceback:\n\tinner\n stack traceback:\n", 0),
            0u)
      << errors[0];
}

TEST_F(LuaHostTest, AScriptListWithoutKeysIsOneErrorNamingIt) {
  // An empty list and an object without "target" end alike: both parse, and both give no keys.
  for (const char* list : {R"({"target":[]})", "{}"}) {
    SCOPED_TRACE(list);
    // The world is shared by both rounds, so the first round's error has to go before the second
    // is counted.
    world.ClearLogs();
    LuaManager& host = LuaManager::Instance();
    host.StartRoutine(host.RestartLua(list, nullptr));
    world.Step(3);
    const auto errors = world.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Assets/Configs/LuaMapFile.txt"), std::string::npos) << errors[0];
    EXPECT_FALSE(host.ScriptsLoaded());
  }
}

// A run that shuts down after a number of frames: before its scripts have loaded it ends
// without requiring "Dispose" (which the cache could not serve yet); after, it requires it.
class LuaHostShutdown : public LuaHostTest, public ::testing::WithParamInterface<int> {};

TEST_P(LuaHostShutdown, RequiresDisposeOnlyOnceTheScriptsHaveLoaded) {
  Pack({{"Assets/Scripts/Main.txt", kMain},
        {"Assets/Scripts/Dispose.txt", "Shell.Engine.Log.Info('Dispose ran')"}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(GetParam());
  const bool loaded = host.ScriptsLoaded();
  // The scripts are through by the fourth frame at the latest, so the runs of 0 to 3 frames stop
  // at points before that and the run of 6 stops after it.
  EXPECT_EQ(loaded, GetParam() >= 4);
  // Disabling the host triggers OnDisable, the moment that requires "Dispose".
  host.SetEnabled(false);
  // A `require` the cache could not serve would show up here as an error.
  EXPECT_TRUE(world.Messages(LogType::Error).empty());
  EXPECT_EQ(world.Logged(LogType::Log, "Dispose ran"), loaded);
}

INSTANTIATE_TEST_SUITE_P(Frames, LuaHostShutdown, ::testing::Values(0, 1, 2, 3, 6));

TEST_F(LuaHostTest, AMissingScriptListIsOneErrorNamingIt) {
  // The list is there but its text is not JSON, so the error comes from reading the keys and not
  // from the load.
  Pack({{"Assets/Scripts/Main.txt", kMain}, {"Assets/Configs/LuaMapFile.txt", "not json"}});
  LuaManager::Instance().RestartLua(nullptr);
  Frame(4);
  auto errors = world.Messages(LogType::Error);
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_NE(errors[0].find("Assets/Configs/LuaMapFile.txt"), std::string::npos);
  EXPECT_FALSE(LuaManager::Instance().InitCompleted());
}

TEST_F(LuaHostTest, ScriptsReachTheFileHelper) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager::Instance().RestartLua(nullptr);
  Frame(6);
  // The test makes no "lua" folder itself, so a successful write also covers a path whose folder
  // may not exist yet.
  const std::string file = (world.Root() / "lua/note.txt").string();
  EXPECT_EQ(Eval("Shell.Common.Utils.FileHelper.SafeWriteAllText('" + file + "', 'hello')"),
            "true");
  EXPECT_EQ(Eval("Shell.Common.Utils.FileHelper.SafeReadAllText('" + file + "')"), "hello");
  // A file that is not there reads as nil; no Lua error is raised.
  EXPECT_EQ(Eval("Shell.Common.Utils.FileHelper.SafeReadAllText('" + file + ".missing')"), "nil");
}

TEST_F(LuaHostTest, ScriptsReadTheConfigurationAndUseTheKeyStore) {
  // The packed version.txt supplies the channel values that the first check below depends on.
  Pack({{"Assets/Scripts/Main.txt", kMain},
        {"version.txt", "V = { channel = \"Tap\", channel_sub = \"DouYin\", }"}});
  LuaManager::Instance().RestartLua(nullptr);
  Frame(6);
  const std::string G = "Shell.Game.GameDefine";
  EXPECT_EQ(Eval(G + ".IsDouYinVersion()"), "true");
  EXPECT_EQ(Eval(G + ".ASSET_CATALOG_INFO"), "aa/catalog.json");
  EXPECT_EQ(Eval(G + ".FullLanguage"), "English");
  // The expected string fixes the order in which pairs yields the codes as well as the codes
  // themselves.
  LuaManager::Instance().SafeDoString("codes = '' for code, name in pairs(" + G +
                                      ".LANGUAGE_AERA_FULL_NAME) do codes = codes .. code end");
  EXPECT_EQ(Eval("codes"), "cntcenjpkrfrderusprotkpipginvnildturfa");
  EXPECT_EQ(Eval(G + ".ASSETS_CDN_URL"), "");
  // Assigned in Lua and read in C++, which shows that the script writes the real setting and not a
  // copy.
  LuaManager::Instance().SafeDoString(G + ".ASSETS_CDN_URL = 'http://cdn.test'");
  EXPECT_EQ(Game::GameDefine::ASSETS_CDN_URL(), "http://cdn.test");
  // A key that has not been saved reads as 0.
  EXPECT_EQ(Eval(G + ".GetSaveKey('tap_code')"), "0");
  LuaManager::Instance().SafeDoString(G + ".CheckTapFlag()");
  EXPECT_EQ(Eval(G + ".IsCNTap()"), "true");
  // The text is stored as it is; reading it back as a number is what fails. pcall returns false
  // and the message, and select(2, ...) picks the message.
  LuaManager::Instance().SafeDoString(G + ".SaveKey('note', 'abc')");
  EXPECT_EQ(Eval("select(2, pcall(" + G + ".GetSaveKey, 'note'))"),
            "Input string was not in a correct format.");
  EXPECT_EQ(Eval("(" + G + ".UICanvas == nil)"), "true");
  // Read while the host is still running, so saved keys reach the file without waiting for a
  // shutdown.
  EXPECT_NE(testing::ReadText(world->GetPaths().persistentDataPath + "/versionCode")
                .find("[\"tap_code\"] = 2,"),
            std::string::npos);
}

TEST_F(LuaHostTest, ScriptsRestartTheHostAndRaiseEventsThroughIt) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  // The script uses the bound host as C++ would: one table holds an event's elements, and a
  // restart that is given the list's text skips loading the list.
  host.SafeDoString(R"(
    local M = Shell.Common.Utils.LuaManager.Instance
    M:SetDispathcLuaEventFunc(function(...) got = table.pack(...) end)
    M:DispathcLuaEvent({'FS_CMD_TEST', 7, 2.5, 'text', true, Shell.Engine.SceneObject.Create('Unit')})
    M:RestartLua('{"target":["Assets/Scripts/Main.txt"]}', function(f) progress = f end)
  )");
  // table.pack keeps the argument count in `n`, and math.type shows that 7 is still an integer
  // after passing from Lua to C++ and back.
  EXPECT_EQ(Eval("got.n .. ' ' .. got[1] .. ' ' .. math.type(got[2]) .. ' ' .. got[3] .. ' ' .. "
                 "got[4] .. ' ' .. tostring(got[5]) .. ' ' .. got[6].Name"),
            "6 FS_CMD_TEST integer 2.5 text true Unit");
  EXPECT_EQ(host.Total(), 0);  // the restart has begun: counts and callbacks are cleared
  world.Step(4);
  EXPECT_EQ(Eval("progress"), "1.0");
  EXPECT_EQ(Eval("seen.Awake"), "2");
  // The outer table is the list of elements and the inner one a single element. A plain table is
  // none of the kinds an event can carry, so the call fails and pcall reports it.
  LuaManager::Instance().SafeDoString(
      "ok, message = pcall(function() "
      "Shell.Common.Utils.LuaManager.Instance:DispathcLuaEvent({{}}) end)");
  EXPECT_EQ(Eval("ok"), "false");
}

TEST_F(LuaHostTest, DisposeFromAScriptClosesTheStateOnceTheScriptHasReturned) {
  Pack({{"Assets/Scripts/Main.txt", kMain},
        {"Assets/Scripts/Dispose.txt", "Shell.Engine.Log.Info('Dispose ran')"}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  host.SafeDoString("function held() end");
  lua_State* L = host.LuaEnv();
  lua_getglobal(L, "held");
  // A function kept outside the host, which the host cannot clear itself; it has to notice that
  // its state is gone.
  engine::lua::LuaFunction held(L, -1);
  lua_pop(L, 1);
  // The second statement runs after Dispose has returned into the script, so the state must still
  // be open at that point.
  host.SafeDoString(
      "Shell.Common.Utils.LuaManager.Instance:Dispose() Shell.Engine.Log.Info('after Dispose')");
  EXPECT_TRUE(world.Logged(LogType::Log, "Dispose ran"));
  EXPECT_TRUE(world.Logged(LogType::Log, "after Dispose"));
  // Checked before the next frame: the host has already let go of the state although its closing
  // is still to come.
  EXPECT_EQ(host.LuaEnv(), nullptr);
  EXPECT_FALSE(held.StateAlive());
  Frame(2);
  // The frames in which the state closes must not call into it or log an error.
  EXPECT_TRUE(world.Messages(LogType::Error).empty());
  host.RestartLua(nullptr);
  Frame(6);
  EXPECT_TRUE(host.InitCompleted());
  EXPECT_EQ(Eval("seen.Awake"), "1");  // a new state
}

TEST_F(LuaHostTest, DisposeFromTheDestoryCallbackOfADestroyedHostIsClean) {
  Pack({{"Assets/Scripts/Main.txt",
         std::string(kMain) +
             "function Destory() Shell.Common.Utils.LuaManager.Instance:Dispose() end"},
        {"Assets/Scripts/Dispose.txt", "Shell.Engine.Log.Info('Dispose ran')"}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  // A weak pointer watches the state's lifetime without prolonging it.
  const std::weak_ptr<const void> state = host.Runtime()->Lifetime();
  // Destroying the host runs "Destory", whose script disposes the host. No end of frame will come
  // for it, so OnDestroy has to close the state handed over there.
  world->DestroyImmediate(host);
  EXPECT_TRUE(state.expired());
  EXPECT_TRUE(world.Messages(LogType::Error).empty());
  // "Dispose" ran although the request came from inside the callback, and nothing was logged after
  // it.
  EXPECT_EQ(world.Messages(LogType::Log).back(), "Dispose ran");
}

TEST_F(LuaHostTest, EveryNewStateIsBoundWithWhatTheWorldRegistered) {
  // Registered before the first state exists. It adds 1 to a global on each run, so the value
  // tells how often the current state was bound.
  world->Service<engine::lua::LuaBindings>().Add(
      "Game.Extra", [](lua_State* L) { luaL_dostring(L, "extra = (extra or 0) + 1"); });
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  EXPECT_EQ(Eval("extra"), "1");
  EXPECT_EQ(Eval("Shell.Common.Utils.LuaManager ~= nil"), "true");
  host.RestartLua(nullptr);
  Frame(6);
  EXPECT_EQ(Eval("extra"), "1");  // a restart keeps the state, bound once
  host.Dispose();
  host.RestartLua(nullptr);
  Frame(6);
  // A disposed state takes its globals with it, so a new one counts from 1 again; 2 would mean
  // that it had been bound twice.
  EXPECT_EQ(Eval("extra"), "1");
}

TEST_F(LuaHostTest, DestroyingTheHostDestroysItAndClosesItsState) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  const std::weak_ptr<const void> state = host.Runtime()->Lifetime();
  world->DestroyImmediate(host);
  EXPECT_TRUE(host.IsDestroyed());
  EXPECT_TRUE(state.expired());
  // Asking for the instance again gives a new host, not the destroyed one.
  EXPECT_NE(&LuaManager::Instance(), &host);
}

TEST_F(LuaHostTest, TheFramesTickTheCollectorSoScriptGarbageIsFinalised) {
  Pack({{"Assets/Scripts/Main.txt", kMain}});
  LuaManager& host = LuaManager::Instance();
  host.RestartLua(nullptr);
  Frame(6);
  ASSERT_TRUE(host.InitCompleted());
  // Nothing the frames run allocates in Lua, so only the tick can collect it.
  host.SafeDoString("setmetatable({}, {__gc = function() finalised = true end})");
  // An object made while a collection is under way may be left for the next one, so enough frames
  // for two cycles are run.
  Frame(2 * engine::lua::LuaRuntime::kFramesBetweenCycles);
  EXPECT_EQ(Eval("finalised"), "true");
}

TEST(LuaModuleNames, FollowTheLoadersKeys) {
  EXPECT_EQ(LuaManager::ModuleNameOf("Assets/Scripts/Game/UI/Login.txt"), "Game.UI.Login");
  // Same name as the line above from the other folder; the loader's folder order decides between
  // the two.
  EXPECT_EQ(LuaManager::ModuleNameOf("Assets/Game/UI/Login.txt"), "Game.UI.Login");
  EXPECT_EQ(LuaManager::ModuleNameOf("Assets/Scripts/Main.txt"), "Main");
}

// The keys a read gives, or its refusal's text.
template <class Read>
std::string OutcomeOf(Read&& read) {
  try {
    // Keys are compared as one JSON text. It begins with a bracket, so it cannot be mistaken for a
    // refusal.
    return engine::Json(read()).dump();
  } catch (const std::exception& error) {
    return std::string("refused: ") + error.what();
  }
}

std::string TreeReadOf(const std::string& text) {
  // The reference: it goes straight to the JSON reader, without the quick scan that ReadScriptList
  // tries first.
  return OutcomeOf([&text] {
    return engine::FromJson<Common::Template::Serialization<std::string>>(text).ToList();
  });
}

std::string ReadOf(const std::string& text) {
  return OutcomeOf([&text] { return LuaManager::ReadScriptList(text); });
}

// The written form is read directly; every text, and every one-character change of a written
// one, must read exactly as the JSON tree reads it (keys or refusal text).
TEST(ScriptList, ReadsEveryTextAsTheJsonTreeDoes) {
  const std::vector<std::string> written = {
      R"({"target":["Assets/Scripts/Main.txt","Assets/Scripts/Game/UI/Login.txt"]})",
      R"({"target":[]})", R"({"target":["a"]})"};
  // JSON's own punctuation, a backslash, a blank, a letter, a digit, two control characters and a
  // lone UTF-8 lead byte: the characters most likely to make the two readers disagree.
  const std::string replacements = "\"{}[],:\\ a0\x01\x7f\xc3";
  for (const std::string& text : written) {
    ASSERT_EQ(ReadOf(text), TreeReadOf(text)) << text;
    // Each place gets 29 edits: one removal, 14 replacements and 14 insertions. The place after
    // the last character has nothing to remove or replace, so there the text stays as it is or
    // grows by one.
    for (std::size_t at = 0; at <= text.size(); ++at) {
      std::vector<std::string> changed = {text.substr(0, at) +
                                          (at < text.size() ? text.substr(at + 1) : "")};
      for (char c : replacements) {
        std::string one = text;
        if (at < text.size())
          one[at] = c;
        else
          one.push_back(c);
        changed.push_back(one);
        changed.push_back(text.substr(0, at) + c + text.substr(at));
      }
      for (const std::string& edit : changed) EXPECT_EQ(ReadOf(edit), TreeReadOf(edit)) << edit;
    }
  }
  // The quick scan stops at the comma after the first list, so the JSON reader decides what a
  // repeated member means.
  EXPECT_EQ(ReadOf(R"({"target":["a","b"],"target":["c"]})"),
            TreeReadOf(R"({"target":["a","b"],"target":["c"]})"));
  // Valid JSON but not the compact form: the blanks defeat the scan, and the keys must still come
  // out.
  EXPECT_EQ(ReadOf(R"({ "target" : [ "a" ] })"), R"(["a"])");
}

}  // namespace
}  // namespace Common::Utils
