// How requests fail: error statuses, transport failures, refused addresses, aborts, teardown.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <string>

#include "testing/raw_http_listener.h"
#include "testing/web_test_fixture.h"

namespace engine {
namespace {

using ::testing::HasSubstr;
using ::testing::WebTest;

// For tests that set no callback or timeout, since those belong before Send.
std::shared_ptr<WebRequest> SendGet(const std::string& url) {
  auto request = WebRequest::Get(url);
  request->Send();
  return request;
}

TEST_F(WebTest, AnErrorStatusIsAProtocolErrorWithItsStatusLineReportedOnce) {
  const std::pair<int, std::string> statuses[] = {{404, "HTTP/1.1 404 Not Found"},
                                                  {500, "HTTP/1.1 500 Internal Server Error"}};
  for (const auto& [status, line] : statuses) {
    const std::string path = "/status/" + std::to_string(status);
    server.ServeStatus(path, status, "the server's words");
    auto request = WebRequest::Get(server.Url(path));
    int completions = 0;
    // The counter lives for one round of the loop, and the request is done before the round ends,
    // so the captured reference stays valid.
    request->OnCompleted([&](WebRequest&) { ++completions; });
    request->Send();
    ASSERT_TRUE(StepUntilDone(request));
    // Runs on past the end, so a second completion would be counted.
    world.Step(3);
    EXPECT_EQ(request->Result(), WebRequestResult::ProtocolError);
    EXPECT_EQ(request->ResponseCode(), status);
    EXPECT_EQ(request->Error(), line);
    // An error status does not discard the body: the handler still gets it, while Error holds the
    // status line.
    EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), "the server's words");
    EXPECT_EQ(completions, 1);
  }
}

TEST_F(WebTest, APortThatWasJustClosedIsAConnectionError) {
  int port = 0;
  {
    testing::RawHttpListener closed;
    // The number outlives the listener, which gives a port that was free a moment ago and has
    // nobody listening now.
    port = closed.Port();
  }
  auto request = SendGet("http://127.0.0.1:" + std::to_string(port) + "/");
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
  // No answer arrived, so the code keeps its initial 0.
  EXPECT_EQ(request->ResponseCode(), 0);
  EXPECT_FALSE(request->Error().empty());
}

TEST_F(WebTest, ARequestOverItsTimeoutIsAConnectionError) {
  server.ServeDelayed("/slow", std::chrono::minutes(1), "too late");
  auto request = WebRequest::Get(server.Url("/slow"));
  // One second against an answer held for a minute: only the timeout can end this request soon.
  request->SetTimeout(1);
  request->Send();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
  EXPECT_THAT(request->Error(), HasSubstr("timed out"));
}

TEST_F(WebTest, ABodyCutShortIsAConnectionErrorThatKeepsItsProgress) {
  server.ServeCutShort("/cut", "0123456789", 100);
  auto request = SendGet(server.Url("/cut"));
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
  // The status line came before the break, so the code reads 200 although the request failed;
  // Result, not the code, tells success.
  EXPECT_EQ(request->ResponseCode(), 200);
  EXPECT_EQ(request->DownloadedBytes(), 10);
  // 10 bytes of the announced 100 make 0.1; a failed request keeps its fraction and does not jump
  // to 1.
  EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.1f);
}

TEST_F(WebTest, OtherSchemesFailInTheNextPumpWithoutATransfer) {
  testing::RawHttpListener listener;
  const std::string hostAndPort = "127.0.0.1:" + std::to_string(listener.Port());
  // Each address points at a port that is really listening, so an attempt to connect would be
  // counted; the last one has no scheme at all.
  for (const std::string& url : {"ftp://" + hostAndPort + "/file", "gopher://" + hostAndPort + "/",
                                 "dict://" + hostAndPort + "/word", hostAndPort + "/no-scheme"}) {
    SCOPED_TRACE(url);
    auto request = SendGet(url);
    // Send itself does not finish a refused request; the single step below does, so callers see
    // the failure arrive the way other results do.
    EXPECT_FALSE(request->IsDone());
    EXPECT_EQ(client.ActiveCount(), 0u);
    world.Step();
    EXPECT_TRUE(request->IsDone());
    EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
    EXPECT_FALSE(request->Error().empty());
  }
  EXPECT_EQ(listener.ConnectionCount(), 0);
}

TEST_F(WebTest, ARequestRefusedBeforeSendingIsNeverSent) {
  testing::RawHttpListener listener;
  // Makes a fresh request for each use, as one is sent and the other waited on.
  auto refused = [&] {
    return WebRequest::Refused(listener.Url("/avatar"), "POST",
                               WebRequestResult::DataProcessingError, "not sendable");
  };
  auto sent = refused();
  // The request is done already, so sending it throws; the checks below show that the throw leaves
  // its result and error as they were.
  EXPECT_THROW(sent->Send(), std::logic_error);
  auto waited = refused();
  // For a request that is done, the wait gives its stored result and sends nothing.
  EXPECT_EQ(client.WaitUntilDone(waited), WebRequestResult::DataProcessingError);
  EXPECT_EQ(client.ActiveCount(), 0u);
  world.Step(3);
  for (const auto& request : {sent, waited}) {
    EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
    EXPECT_EQ(request->Error(), "not sendable");
  }
  EXPECT_EQ(listener.ConnectionCount(), 0);
}

TEST_F(WebTest, AbortEndsARunningRequestAtOnceAndOnlyOnce) {
  // The server holds the second chunk back until Release, which keeps the transfer open for the
  // abort.
  server.ServeChunked("/stream", {"first", "second"}, true);
  auto request = WebRequest::Get(server.Url("/stream"));
  int completions = 0;
  request->OnCompleted([&](WebRequest&) { ++completions; });
  request->Send();
  // The first chunk has to show before aborting, so the abort falls in the middle of a body.
  ASSERT_TRUE(world.StepUntil([&] { return request->DownloadedBytes() > 0; }));
  request->Abort();
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Result(), WebRequestResult::ConnectionError);
  EXPECT_EQ(request->Error(), "Request aborted");
  EXPECT_EQ(client.ActiveCount(), 0u);
  // A finished request no longer has a client, so this call changes nothing and runs no callback.
  request->Abort();
  // Lets the server go on only now, so the rest of its answer comes after the abort and must not
  // reach the request.
  server.Release();
  world.Step(3);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(request->Error(), "Request aborted");
}

TEST(WebClientTeardown, TransfersStillRunningAreAbortedWithoutCallbacks) {
  testing::LocalHttpServer server;
  server.ServeDelayed("/slow", std::chrono::minutes(1), "never");
  // Declared outside the World's scope so that the request can be examined once its client is
  // gone.
  std::shared_ptr<WebRequest> request;
  bool called = false;
  {
    testing::TestWorld world;
    request = WebRequest::Get(server.Url("/slow"));
    request->OnCompleted([&](WebRequest&) { called = true; });
    request->Send();
    // The server has the request, so the World goes while a transfer is truly under way and not
    // merely queued.
    ASSERT_TRUE(world.StepUntil([&] { return server.RequestCount("/slow") == 1; }));
  }
  EXPECT_TRUE(request->IsDone());
  EXPECT_EQ(request->Error(), "Request aborted");
  EXPECT_FALSE(called);
  request->Abort();  // its client is gone; nothing to reach
}

}  // namespace
}  // namespace engine
