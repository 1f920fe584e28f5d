#include "engine/lua/lua_runtime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "engine/lua/binding/protected_call.h"
#include "engine/lua/embedded_scripts.h"

namespace engine::lua {
namespace {

// Runs code and returns the error text, empty on success.
std::string ErrorOf(LuaRuntime& lua, const std::string& code) {
  Status done = lua.DoString(code, "=test");
  return done ? std::string() : done.error().message;
}

struct RequireCase {
  const char* module;
  const char* code;
};

TEST(LuaRuntime, RequiresBundledModulesWithEmptySearchPaths) {
  const RequireCase cases[] = {
      {"lpeg", R"(local lpeg = require "lpeg"
        local number = lpeg.C(lpeg.R("09") ^ 1)
        assert(lpeg.match(number * "-" * number, "12-345") == "12")
        assert(not pcall(lpeg.match, 1)))"},
      {"mime", R"(assert((require "mime").b64("Hello, world!") == "SGVsbG8sIHdvcmxkIQ=="))"},
      {"ltn12", R"(local ltn12 = require "ltn12"
        local parts = {}
        local upper = function(chunk) return chunk and chunk:upper() end
        local source = ltn12.source.chain(ltn12.source.string("abcdef"), upper)
        assert(ltn12.pump.all(source, (ltn12.sink.table(parts))))
        assert(table.concat(parts) == "ABCDEF"))"},
      {"socket.url", R"(local url = require "socket.url"
        local parsed = url.parse("http://user@example.com:8080/a/b?q=1#top")
        assert(parsed.host == "example.com" and parsed.port == "8080")
        assert(parsed.path == "/a/b" and parsed.query == "q=1" and parsed.fragment == "top")
        assert(debug.getinfo(url.parse, "S").source == "@socket.url.lua"))"},
      {"re", R"~(local re = require "re"
        local words = { re.match("the number 423 is odd", "({%a+} / .)*") }
        assert(table.concat(words, ",") == "the,number,is,odd")
        local first, last = re.find("the number 423 is odd", "[0-9]+")
        assert(first == 12 and last == 14)
        assert(re.gsub("hello World", "[aeiou]", ".") == "h.ll. W.rld")
        local balanced = re.compile[[ balanced <- "(" ([^()] / balanced)* ")" ]]
        assert(balanced:match("(a(b)c)") == 8 and balanced:match("(a(b c") == nil)
        local pairs_ = re.compile([[ list <- {| pair (',' pair)* |}
                                      pair <- {| {:key: %w+ :} '=' {:value: %w+ :} |} ]])
        local list = pairs_:match("a=1,b=2")
        assert(#list == 2 and list[2].key == "b" and list[2].value == "2")
        assert(debug.getinfo(re.compile, "S").source == "@re.lua"))~"},
  };
  for (const RequireCase& c : cases) {
    SCOPED_TRACE(c.module);
    LuaRuntime lua;
    EXPECT_EQ(ErrorOf(lua, R"(assert(package.path == "" and package.cpath == ""))"), "");
    EXPECT_EQ(ErrorOf(lua, c.code), "");
  }
}

TEST(LuaRuntime, EveryEmbeddedScriptLoads) {
  ASSERT_FALSE(EmbeddedScripts().empty());
  LuaRuntime lua;
  for (const EmbeddedScript& script : EmbeddedScripts()) {
    EXPECT_EQ(ErrorOf(lua, "require '" + std::string(script.module) + "'"), "") << script.module;
  }
}

TEST(LuaRuntime, SocketEchoesALineOverLoopback) {
  LuaRuntime lua;
  EXPECT_EQ(ErrorOf(lua, R"(
    local socket = require "socket"
    local server = assert(socket.bind("127.0.0.1", 0))
    server:settimeout(5)
    local _, port = server:getsockname()
    local client = assert(socket.tcp())
    client:settimeout(5)
    assert(client:connect("127.0.0.1", port))
    local peer = assert(server:accept())
    peer:settimeout(5)
    assert(client:send("hello over loopback\n"))
    local line = assert(peer:receive("*l"))
    assert(peer:send(line .. "\n"))
    local echoed = assert(client:receive("*l"))
    client:close()
    peer:close()
    server:close()
    assert(echoed == "hello over loopback", echoed))"),
            "");
}

TEST(LuaRuntime, RequireNeverSearchesTheFileSystem) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "lua_runtime_disk_modules";
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "ondisk.lua") << "return 1\n";
  std::ofstream(folder / "ondisk.so") << "";
  const std::string pointAtDisk = "package.path = '" + (folder / "?.lua").string() +
                                  "' package.cpath = '" + (folder / "?.so").string() + "' ";
  for (const std::string& code :
       {std::string("require 'nonexistent'"), pointAtDisk + "require 'ondisk'"}) {
    SCOPED_TRACE(code);
    LuaRuntime lua;
    const std::string error = ErrorOf(lua, code);
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_NE(error.find("no field package.preload"), std::string::npos) << error;
    EXPECT_EQ(error.find("no file"), std::string::npos) << error;
  }
  std::filesystem::remove_all(folder);
}

int OpenAnswer(lua_State* L) {
  lua_pushinteger(L, 42);
  return 1;
}

TEST(LuaRuntime, PreloadedNativeModuleIsRequired) {
  LuaRuntime lua;
  lua.Preload("answer", OpenAnswer);
  EXPECT_EQ(ErrorOf(lua, "assert(require 'answer' == 42)"), "");
}

TEST(LuaRuntime, PrintWritesTabSeparatedToStringsToTheConfiguredStream) {
  LuaRuntime lua;
  std::ostringstream out;
  lua.SetOutput(&out);
  EXPECT_EQ(ErrorOf(lua, R"(print(1, 2.0, "a", nil, true, setmetatable({}, {__tostring = function()
    return "T" end})) print())"),
            "");
  EXPECT_EQ(out.str(), "1\t2.0\ta\tnil\ttrue\tT\n\n");
}

TEST(LuaRuntime, PrintToAFailingStreamRaisesALuaError) {
  LuaRuntime lua;
  std::ofstream unopened;
  unopened.exceptions(std::ios::badbit);
  lua.SetOutput(&unopened);
  const std::string error = ErrorOf(lua, "print('lost')");
  EXPECT_EQ(error.rfind("test:1: ", 0), 0u) << error;
  EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
}

TEST(LuaRuntime, DoStringReportsMessageAndTraceback) {
  struct Case {
    const char* code;
    const char* start;
  };
  const Case cases[] = {
      {"local function f() error('bad thing') end f()", "test:1: bad thing\nstack traceback:\n"},
      {"error({})", "(error object is a table value)\nstack traceback:\n"},
      {"error(setmetatable({}, {__tostring = function() return 'custom' end}))",
       "custom\nstack traceback:\n"},
      {"local = 1", "test:1: <name> expected near '='"},
  };
  for (const Case& c : cases) {
    LuaRuntime lua;
    const std::string error = ErrorOf(lua, c.code);
    EXPECT_EQ(error.substr(0, std::string(c.start).size()), c.start) << error;
    EXPECT_EQ(lua_gettop(lua.State()), 0);
  }
}

TEST(LuaRuntime, CallLuaRemovesTheHandlerAndLeavesOnlyResults) {
  LuaRuntime lua;
  lua_State* L = lua.State();
  lua_pushliteral(L, "below");
  luaL_loadstring(L, "local a, b = ... return a + b");
  lua_pushinteger(L, 2);
  lua_pushinteger(L, 3);
  Status called = CallLua(L, 2, 1);
  ASSERT_TRUE(called) << called.error().message;
  ASSERT_EQ(lua_gettop(L), 2);
  EXPECT_EQ(lua_tointeger(L, -1), 5);
  lua_pop(L, 1);

  luaL_loadstring(L, "local a, b = ... return a + b");
  lua_pushinteger(L, 2);
  lua_pushnil(L);
  called = CallLua(L, 2, 1);
  ASSERT_FALSE(called);
  const std::string& error = called.error().message;
  EXPECT_NE(error.find("attempt to perform arithmetic"), std::string::npos) << error;
  EXPECT_NE(error.find("stack traceback:"), std::string::npos) << error;
  ASSERT_EQ(lua_gettop(L), 1);
  EXPECT_STREQ(lua_tostring(L, 1), "below");
}

int Throws(lua_State*) { throw std::runtime_error("boom"); }

int NeedsInteger(lua_State* L) {
  lua_pushinteger(L, luaL_checkinteger(L, 1) * 2);
  return 1;
}

TEST(LuaRuntime, ProtectedTurnsExceptionsIntoLuaErrorsAndKeepsLuaErrors) {
  LuaRuntime lua;
  lua_register(lua.State(), "throws", Protected<Throws>);
  lua_register(lua.State(), "double", Protected<NeedsInteger>);
  EXPECT_EQ(ErrorOf(lua, R"(local ok, err = pcall(throws)
    assert(not ok and err == "boom", err)
    assert(double(21) == 42)
    ok, err = pcall(double, "x")
    assert(not ok and err:find("bad argument #1", 1, true), err))"),
            "");
  // Called straight from Lua, luaL_error prefixes the calling line, as for any native error.
  EXPECT_EQ(ErrorOf(lua, "throws()").substr(0, 30), "test:1: boom\nstack traceback:\n");
}

TEST(LuaRuntime, CloseExpiresTheLifetimeToken) {
  LuaRuntime lua;
  const std::weak_ptr<const void> token = lua.Lifetime();
  EXPECT_FALSE(token.expired());
  EXPECT_TRUE(lua.IsOpen());
  lua.Close();
  EXPECT_TRUE(token.expired());
  EXPECT_TRUE(lua.Lifetime().expired());
  EXPECT_FALSE(lua.IsOpen());
  EXPECT_EQ(lua.State(), nullptr);
  lua.Close();
}

// Numbered garbage whose finaliser records its number in the table `finalised`.
constexpr const char* kFinalisedGarbage = R"(
  finalised = {}
  function MakeGarbage(n)
    setmetatable({}, {__gc = function() finalised[n] = true end})
  end)";

bool Finalised(lua_State* L, int n) {
  lua_getglobal(L, "finalised");
  lua_rawgeti(L, -1, n);
  const bool finalised = lua_toboolean(L, -1);
  lua_pop(L, 2);
  return finalised;
}

struct TickCase {
  const char* heap;
  const char* setup;
  int bound;  // frames from becoming garbage to being finalised, at most
};

// Garbage is made in each frame for a while, then none: nothing but the tick collects it then.
TEST(LuaRuntime, TheTickFinalisesGarbageWithinABoundedNumberOfFrames) {
  constexpr int kRest = LuaRuntime::kFramesBetweenCycles;
  constexpr int kFramesMakingGarbage = 6 * kRest;
  const TickCase cases[] = {
      {"a bare state, whose cycle is one step", "", 2 * kRest},
      {"100,000 live tables, whose cycle spans frames",
       "live = {} for i = 1, 100000 do live[i] = {i} end", 2 * kRest + 40},
  };
  for (const TickCase& c : cases) {
    SCOPED_TRACE(c.heap);
    LuaRuntime lua;
    ASSERT_EQ(ErrorOf(lua, c.setup), "");
    ASSERT_EQ(ErrorOf(lua, kFinalisedGarbage), "");
    lua_State* L = lua.State();
    for (int frame = 0; frame < kFramesMakingGarbage + c.bound; ++frame) {
      if (frame < kFramesMakingGarbage) {
        lua_getglobal(L, "MakeGarbage");
        lua_pushinteger(L, frame);
        lua_call(L, 1, 0);
      }
      lua.Tick();
      for (int made = 0; made <= std::min(frame - c.bound, kFramesMakingGarbage - 1); ++made) {
        ASSERT_TRUE(Finalised(L, made)) << "made in frame " << made << ", now frame " << frame;
      }
    }
  }
}

}  // namespace
}  // namespace engine::lua
