// Progress while a request runs, routines that wait for one, and the blocking wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "testing/files.h"
#include "testing/test_recorder.h"
#include "testing/web_test_fixture.h"

namespace engine {
namespace {

using ::testing::WebTest;
using Journal = std::vector<std::string>;

TEST_F(WebTest, ProgressFollowsTheAnnouncedLengthAndEndsAtOne) {
  // Announces 2000 bytes but stops after the first 1000 until Release, so the halfway state can be
  // examined without racing the server.
  server.Get("/half", [this](const auto&, auto& response) {
    response.set_content_provider(2000, "application/octet-stream",
                                  [this](std::size_t, std::size_t, httplib::DataSink& sink) {
                                    const std::string half(1000, 'h');
                                    sink.write(half.data(), half.size());
                                    server.Hold();
                                    sink.write(half.data(), half.size());
                                    return true;
                                  });
  });
  auto request = WebRequest::Get(server.Url("/half"));
  request->Send();
  // An exact count is sound here: the server sends no more while held, so the number cannot run
  // past 1000 between two frames.
  ASSERT_TRUE(world.StepUntil([&] { return request->DownloadedBytes() == 1000; }));
  EXPECT_FALSE(request->IsDone());
  // 1000 of 2000 bytes.
  EXPECT_FLOAT_EQ(request->DownloadProgress(), 0.5f);
  server.Release();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  // Compared exactly, as success gives the constant 1 and not a quotient.
  EXPECT_EQ(request->DownloadProgress(), 1.0f);
  EXPECT_EQ(request->DownloadedBytes(), 2000);
  EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Bytes().size(), 2000u);
}

TEST_F(WebTest, AChunkedAnswerHasNoProgressUntilItIsDone) {
  // Sends "abc", then holds "defg" back until Release.
  server.ServeChunked("/chunked", {"abc", "defg"}, true);
  auto request = WebRequest::Get(server.Url("/chunked"));
  request->Send();
  ASSERT_TRUE(world.StepUntil([&] { return request->DownloadedBytes() == 3; }));
  // A chunked answer announces no length, so the total stays 0 and the fraction is 0 although 3
  // bytes are in.
  EXPECT_EQ(request->DownloadProgress(), 0.0f);
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), std::nullopt);
  server.Release();
  ASSERT_TRUE(StepUntilDone(request));
  // There is still no total to divide by; success alone makes this 1.
  EXPECT_EQ(request->DownloadProgress(), 1.0f);
  // 3 bytes of "abc" and 4 of "defg".
  EXPECT_EQ(request->DownloadedBytes(), 7);
  EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), "abcdefg");
}

TEST_F(WebTest, UploadProgressEndsAtTheWholeBody) {
  // Answers with the size it received, so the test sees what reached the server and not only what
  // the client counted.
  server.Put("/blob", [](const auto& request, auto& response) {
    response.set_content(std::to_string(request.body.size()), "text/plain");
  });
  auto request = WebRequest::Put(server.Url("/blob"), std::vector<std::uint8_t>(300'000, 7),
                                 "application/octet-stream");
  // Nothing is sent yet and no total is known, which gives 0.
  EXPECT_EQ(request->UploadProgress(), 0.0f);
  request->Send();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), "300000");
  // Counts the body alone, without the request's header bytes.
  EXPECT_EQ(request->UploadedBytes(), 300'000);
  EXPECT_EQ(request->UploadProgress(), 1.0f);
}

// The request is taken by value, so the suspended routine keeps it alive; the journal is a
// reference and has to outlive the routine.
Routine AwaitRequest(std::shared_ptr<WebRequest> request, Journal& journal) {
  co_await request->Send();
  journal.push_back("resumed in frame " + std::to_string(World::Current().GetTime().FrameCount()));
}

TEST_F(WebTest, ARoutineAwaitingARequestGoesOnAfterUpdateInTheFrameItFinished) {
  Journal journal;
  world->GetTime().SetFixedDeltaTime(10);  // keeps fixed steps out of the journal
  // A 404 shows that the wait ends when the request is done, not only when it succeeds.
  server.ServeStatus("/gone", 404);
  Ref<SceneObject> object = SceneObject::Create("host");
  Ref<test::Recorder> host = object->AddComponent<test::Recorder>(&journal, "host");
  world.Step();  // past the host's Start
  auto request = WebRequest::Get(server.Url("/gone"));
  // Added before the routine starts, as the routine is what sends the request.
  request->OnCompleted([&](WebRequest&) {
    journal.push_back("completed in frame " + std::to_string(world->GetTime().FrameCount()));
  });
  host->StartRoutine(AwaitRequest(request, journal));
  ASSERT_TRUE(StepUntilDone(request));
  // More frames, so a routine that resumed late or twice would leave its entry in the journal.
  world.Step(3);

  // No frame runs from here on, so the journal stops growing and the iterators into it stay valid.
  auto completed = std::ranges::find_if(
      journal, [](const std::string& entry) { return entry.starts_with("completed"); });
  ASSERT_NE(completed, journal.end());
  // Takes what follows the last space: "completed in frame 7" gives "7", and the search below then
  // looks for exactly "resumed in frame 7".
  const std::string frame = completed->substr(completed->rfind(' ') + 1);
  auto resumed = std::ranges::find(journal, "resumed in frame " + frame);
  ASSERT_NE(resumed, journal.end());
  EXPECT_EQ(std::ranges::count_if(
                journal, [](const std::string& entry) { return entry.starts_with("resumed"); }),
            1);
  // Between the pump that finished it and the routine: that frame's Update.
  EXPECT_EQ(Journal(completed + 1, resumed), (Journal{"host:Update"}));
  world->DestroyImmediate(*object);  // before the journal goes
}

TEST_F(WebTest, WaitUntilDoneReadsALocalOrRemoteTextWithinOneCall) {
  const std::filesystem::path local = world.Root() / "notes" / "motd.txt";
  testing::WriteText(local, "local words");
  server.ServeText("/motd", "remote words");
  // The same call is tried on both kinds of address, a file and an HTTP server.
  const std::pair<std::string, std::string> cases[] = {{"file://" + local.string(), "local words"},
                                                       {server.Url("/motd"), "remote words"}};
  for (const auto& [url, text] : cases) {
    auto request = WebRequest::Get(url);
    // The request was not sent before; the wait sends it and returns its result.
    EXPECT_EQ(client.WaitUntilDone(request), WebRequestResult::Success) << request->Error();
    EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), text);
  }
  // The wait brings requests to their end without running a frame, so the count has not moved.
  EXPECT_EQ(world->GetTime().FrameCount(), 0);
}

TEST_F(WebTest, OtherRequestsKeepGoingDuringTheBlockingWait) {
  // The quick answer waits for the patient request, so both are in flight together; the patient
  // answer waits for the quick request's completion, so that completion must be delivered during
  // the wait.
  server.Get("/quick", [this](const auto&, auto& response) {
    // Holds the quick answer until the patient request has reached the server, which happens only
    // once the blocking wait below has sent it.
    while (server.RequestCount("/patient") == 0) {
      // A false from Pause leaves without an answer, so this loop cannot keep the server's thread
      // for good.
      if (!server.Pause(std::chrono::milliseconds(5))) return;
    }
    response.set_content("quick", "text/plain");
  });
  server.Get("/patient", [this](const auto&, auto& response) {
    // Waits for the Release in the quick request's callback.
    server.Hold();
    response.set_content("patient", "text/plain");
  });
  auto quick = WebRequest::Get(server.Url("/quick"));
  // If the blocking wait did not run other requests' callbacks, this would not be called and the
  // patient answer would stay held until the timeout.
  quick->OnCompleted([this](WebRequest&) { server.Release(); });
  quick->Send();
  auto patient = WebRequest::Get(server.Url("/patient"));
  patient->SetTimeout(30);  // a wait that delivers nothing else must not hang the test
  EXPECT_EQ(client.WaitUntilDone(patient), WebRequestResult::Success) << patient->Error();
  // No frame was stepped, so the quick request can only have finished inside the wait.
  EXPECT_EQ(quick->Result(), WebRequestResult::Success);
  // Both were at the server together, so they did not run one after the other.
  EXPECT_EQ(server.MaxInFlight(), 2);
}

}  // namespace
}  // namespace engine
