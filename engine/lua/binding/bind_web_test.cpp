#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/content/bundle_writer.h"
#include "engine/lua/binding/bind_engine.h"
#include "engine/lua/binding/lua_test_state.h"
#include "engine/web/bundle_download_handler.h"
#include "engine/web/web_request_handle.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace engine::lua {
namespace {

class BindWebTest : public LuaTest {
 protected:
  BindWebTest() {
    BindEngine(L);
    EXPECT_EQ(Run("E = Shell.Engine"), "");
    lua_pushstring(L, server.Url("").c_str());
    lua_setglobal(L, "base");
  }

  // Steps frames until the Lua expression holds, for at most a generous while.
  bool StepUntil(const std::string& expression) {
    return world.StepUntil([&] { return Eval<bool>(expression); });
  }

  void ExpectAll(std::initializer_list<const char*> truths) {
    for (const char* truth : truths) EXPECT_TRUE(Eval<bool>(truth)) << truth;
  }

  // Declared before the World so that it outlives the World's connections.
  testing::LocalHttpServer server;
  testing::TestWorld world;
};

TEST_F(BindWebTest, AScriptSendsARequestAndReadsItsAnswerAfterTheFrames) {
  server.Get("/hello", [](const auto& request, auto& response) {
    response.set_header("X-Seen", request.get_header_value("X-Player"));
    response.set_content("hello lua", "text/plain");
  });
  EXPECT_EQ(Run("request = E.WebRequest.Get(base .. '/hello')\n"
                "request.Timeout = 5\n"
                "assert(request:SetRequestHeader('X-Player', '7'))\n"
                "refused = request:SetRequestHeader('X-Bad', 'a\\r\\nb')\n"
                "request:SendWebRequest()\n"),
            "");
  ExpectAll({"not request.IsDone", "request.Result == E.WebRequestResult.InProgress"});
  ASSERT_TRUE(StepUntil("request.IsDone"));
  ExpectAll({
      "request.Result == E.WebRequestResult.Success",
      "request.ResponseCode == 200",
      "request.Error == ''",
      "request.Text == 'hello lua'",
      "request.DownloadProgress == 1 and request.DownloadedBytes == 9",
      "request.UploadProgress == 1 and request.UploadedBytes == 0",
      "request:GetResponseHeader('x-seen') == '7'",
      "request:GetResponseHeader('X-Missing') == nil",
      "request.Url == base .. '/hello' and request.Method == 'GET'",
      "request.Timeout == 5",
      "refused == false",
      "request.AssetBundle == nil",
  });
  EXPECT_THAT(Run("request:SendWebRequest()"), ::testing::HasSubstr("was sent already"));
}

TEST_F(BindWebTest, FailuresAndAbortsReadTheSameFromLua) {
  server.ServeStatus("/missing", 404);
  server.ServeChunked("/stream", {"some", "more"}, true);
  server.Put("/doc", [](const auto& request, auto& response) {
    response.set_content(request.body, request.get_header_value("Content-Type"));
  });
  EXPECT_EQ(Run("missing = E.WebRequest.Get(base .. '/missing') missing:SendWebRequest()\n"
                "head = E.WebRequest.Head(base .. '/missing') head:SendWebRequest()\n"
                "put = E.WebRequest.Put(base .. '/doc', '{}', 'application/json')\n"
                "put:SendWebRequest()\n"
                "stream = E.WebRequest.Get(base .. '/stream') stream:SendWebRequest()\n"),
            "");
  ASSERT_TRUE(
      StepUntil("missing.IsDone and head.IsDone and put.IsDone and "
                "stream.DownloadedBytes > 0"));
  EXPECT_EQ(Run("stream:Abort()"), "");
  ExpectAll({
      "missing.Result == E.WebRequestResult.ProtocolError",
      "missing.ResponseCode == 404 and missing.Error == 'HTTP/1.1 404 Not Found'",
      "head.Text == nil and head.ResponseCode == 404",
      "put.Text == '{}' and put:GetResponseHeader('Content-Type') == 'application/json'",
      "stream.IsDone and stream.Result == E.WebRequestResult.ConnectionError",
      "stream.Error == 'Request aborted'",
  });
  server.Release();
}

TEST_F(BindWebTest, ARequestMadeInCxxShowsItsBundleToLua) {
  BundleWriter writer("scripts");
  EXPECT_TRUE(writer.Add("Assets/Scripts/Main.txt", "TextAsset", testing::Bytes("return 1")));
  const std::string file = (world.Root() / "scripts.bundle").string();
  EXPECT_TRUE(writer.Write(file));
  const std::string bytes = testing::ReadText(file);
  server.ServeText("/scripts.bundle", bytes, "application/octet-stream");
  auto request = WebRequest::Create(server.Url("/scripts.bundle"));
  request->SetDownloadHandler(std::make_shared<BundleDownloadHandler>());
  request->Send();
  Push(L, WebRequestHandle{request});
  lua_setglobal(L, "request");
  ASSERT_TRUE(StepUntil("request.IsDone"));
  ExpectAll({"request.Result == E.WebRequestResult.Success",
             "request.AssetBundle.Name == 'scripts'", "request.Text == nil"});
}

}  // namespace
}  // namespace engine::lua
