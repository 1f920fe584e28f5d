// Lua drives the HTTP client: shared headers, routines with Lua callbacks, multipart posts.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "engine/core/build_settings.h"
#include "shell/content/http_manager.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/local_http_server.h"
#include "testing/lua_test_state.h"
#include "testing/raw_http_listener.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

// Runs scripts against the real host bindings. Requests finish while the world is stepped, so a
// test starts one from Lua, lets its callback set a global, and steps until that global appears.
class HttpFromLua : public ::testing::LuaTest {
 protected:
  HttpFromLua() {
    world->Service<engine::BuildSettings>().Set("aesKey", "0123456789abcdef0123456789abcdef");
    world->Service<engine::BuildSettings>().Set("aesIv", "fedcba9876543210");
    // Binds the engine's entries too, since the scripts use Shell.Engine types such as TextMap and
    // MultipartSection beside the manager.
    Bind(&AddLuaHostBindings);
  }

  // The base class returns the error text, empty on success. A failed assertion leaves this helper
  // but does not end the calling test.
  void Run(const std::string& code) { ASSERT_EQ(LuaTest::Run(code), ""); }

  // luaL_tolstring pushes the converted text on top of the value, hence two pops, and the text is
  // copied before them. An unset global reads as "nil".
  std::string Global(const char* name) {
    lua_getglobal(L, name);
    std::string value = luaL_tolstring(L, -1, nullptr);
    lua_pop(L, 2);
    return value;
  }

  // The global must be unset beforehand, or the wait ends at once. It fails after 20 seconds.
  void StepUntilGlobal(const char* name) {
    ASSERT_TRUE(world.StepUntil([&] { return Global(name) != "nil"; }, std::chrono::seconds(20)));
  }

  // Built before the constructor body, which needs its services.
  testing::TestWorld world;
};

// Writes from Lua show up in the C++ map without any copying back, and a new key goes to the end:
// X-Extra is last there, while pairs() still starts with User-Agent.
TEST_F(HttpFromLua, HeadersAreOneTableForBothSides) {
  Run(R"(
    local H = Shell.Common.Utils.HTTPManager
    H.HEADERS["clientv"] = "7.0.0"
    H.HEADERS["X-Extra"] = "1"
    first = nil
    for name in pairs(H.HEADERS) do first = first or name end
    count = #H.HEADERS
  )");
  EXPECT_EQ(HTTPManager::HEADERS()->at("clientv"), "7.0.0");
  EXPECT_EQ(std::prev(HTTPManager::HEADERS()->end())->first, "X-Extra");
  EXPECT_EQ(Global("first"), "User-Agent");
  EXPECT_EQ(Global("count"), "12");
}

TEST_F(HttpFromLua, ARequestRoutineCallsTheLuaCallbackWithTheRequest) {
  testing::LocalHttpServer server;
  server.Post("/api", [](const auto& request, auto& response) {
    response.set_content("got " + request.body, "text/plain");
  });
  Run("Shell.Common.Utils.HTTPManager.Instance:SendHttpRequest('" + server.Url("/api") +
      "', 'POST', {k = 'v'}, function(request) answer = request.ResponseCode .. ' ' .. "
      "request.Text end)");
  StepUntilGlobal("answer");
  // The form is encoded with "&" after each pair, so {k = 'v'} becomes "k=v&", which the server
  // echoes.
  EXPECT_EQ(Global("answer"), "200 got k=v&");
}

// The nil passed for the headers exercises the optional map, and the Lua list of sections becomes
// a vector of MultipartSection.
TEST_F(HttpFromLua, MultipartSectionsAndEncodedParametersFromLua) {
  testing::RawHttpListener server;
  Run(R"(
    local H = Shell.Common.Utils.HTTPManager
    local S = Shell.Engine.MultipartSection
    encoded = H.Instance:EncodeParams({a = "1"})
    H.Instance:Post(")" +
      server.Url("/up") + R"(", nil,
        {S.File("f", "bytes", "f.bin", "application/octet-stream"), S.Data("d", "text")},
        function(request) posted = request.Result end)
  )");
  StepUntilGlobal("posted");
  const std::string body = server.Captures().at(0).body;
  EXPECT_NE(body.find("name=\"f\"; filename=\"f.bin\""), std::string::npos) << body;
  EXPECT_NE(body.find("name=\"d\"\r\n\r\ntext"), std::string::npos) << body;
  // Lua's encoding is compared with what C++ gives for the same single pair, so the test does not
  // fix the format itself.
  EXPECT_EQ(Global("encoded"), HTTPManager::Instance().EncodeParams({{"a", "1"}}));
}

TEST_F(HttpFromLua, AnOrderedMapFromLuaIsSentInItsOrder) {
  testing::RawHttpListener server;
  // Many keys, so that pairs() order of a plain table would be unlikely to match.
  Run(R"(
    form = Shell.Engine.TextMap.New()
    for i = 1, 12 do form["k" .. (13 - i)] = tostring(i) end
    Shell.Common.Utils.HTTPManager.Instance:SendHttpRequest(")" +
      server.Url("/form") + R"(", "POST", form, function(request) sent = true end)
  )");
  StepUntilGlobal("sent");
  // i = 1 writes k12 and i = 12 writes k1, so insertion order runs downwards. Sorted keys would
  // begin k1, k10, k11 instead.
  EXPECT_EQ(server.Captures().at(0).body,
            "k12=1&k11=2&k10=3&k9=4&k8=5&k7=6&k6=7&k5=8&k4=9&k3=10&k2=11&k1=12&");
}

// SendHttpRequest takes no headers argument, so the headers seen by the server show that the
// shared table was replaced and not merged.
TEST_F(HttpFromLua, HeadersCanBeReplacedWithANewTable) {
  testing::RawHttpListener server;
  Run(R"(
    local H = Shell.Common.Utils.HTTPManager
    local headers = Shell.Engine.TextMap.New()
    headers["X-First"] = "1"
    headers["X-Second"] = "2"
    H.HEADERS = headers
    same = rawequal(H.HEADERS, headers) or H.HEADERS == headers
    H.Instance:SendHttpRequest(")" +
      server.Url("/h") + R"(", "GET", {}, function(request) sent = true end)
  )");
  StepUntilGlobal("sent");
  EXPECT_EQ(Global("same"), "true");
  EXPECT_EQ(HTTPManager::HEADERS()->size(), 2u);
  const auto headers = server.Captures().at(0).headers;
  // Gives a header's position in the request, or the number of headers when the name is not there.
  auto at = [&](const std::string& name) {
    return std::find_if(headers.begin(), headers.end(),
                        [&](const auto& header) { return header.first == name; }) -
           headers.begin();
  };
  EXPECT_LT(at("X-First"), at("X-Second"));
  // A position equal to the size means not found: the default User-Agent went away with the old
  // table.
  EXPECT_EQ(at("User-Agent"), static_cast<long>(headers.size()));
}

TEST_F(HttpFromLua, ConstructingASecondManagerIsRefused) {
  // Makes sure the singleton exists, so that New has something to collide with and pcall catches
  // the error.
  HTTPManager::Instance();
  Run("ok, message = pcall(Shell.Common.Utils.HTTPManager.New)");
  EXPECT_EQ(Global("ok"), "false");
  EXPECT_NE(Global("message").find("Singleton Instance is not null"), std::string::npos);
}

}  // namespace
}  // namespace Common::Utils
