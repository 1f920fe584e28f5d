// Transfers run on the web client's network thread; callers see requests change only in the pump.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/web/file_download_handler.h"
#include "testing/files.h"
#include "testing/web_test_fixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::WebTest;

// A body that keeps coming until the client goes, so its transfer is always mid-stream.
void ServeEndless(testing::LocalHttpServer& server, const std::string& path) {
  // The loop offers 100000 pieces of 65536 bytes, about 6.5 GB, far more than a test reads, so the
  // body does not end before the client leaves.
  server.Get(path, [](const auto&, auto& response) {
    response.set_chunked_content_provider("application/octet-stream",
                                          [](std::size_t, httplib::DataSink& sink) {
                                            const std::string piece(64 * 1024, 'e');
                                            for (int i = 0; i < 100000; ++i) {
                                              // A failed write means the connection is gone;
                                              // returning false ends the answer, so the server's
                                              // thread does not go on producing for nobody.
                                              if (!sink.write(piece.data(), piece.size()))
                                                return false;
                                            }
                                            sink.done();
                                            return true;
                                          });
  });
}

TEST_F(WebTest, ARequestChangesOnlyInThePumpThoughItsTransferRunsBetweenFrames) {
  server.ServeText("/text", "the answer");
  auto request = WebRequest::Get(server.Url("/text"));
  bool completedInFrame = false;
  request->OnCompleted([&](WebRequest&) { completedInFrame = true; });
  request->Send();
  // Stops the test when the server never gets the request, since the "not done" checks below would
  // then pass without proving anything.
  ASSERT_TRUE(world.StepUntil([&] { return server.RequestCount("/text") == 1; }));
  // Answered by now, and no frame has run since: nothing of it shows yet.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(request->IsDone());
  EXPECT_FALSE(completedInFrame);
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_TRUE(completedInFrame);
  EXPECT_EQ(request->Result(), WebRequestResult::Success);
  EXPECT_EQ(request->DownloadHandlerAs<MemoryDownloadHandler>()->Text(), "the answer");
  // "the answer" is 10 characters long, counting the space.
  EXPECT_EQ(request->GetResponseHeader("Content-Length"), "10");
}

TEST_F(WebTest, AMemoryBodyCanBeReadWhileItStillArrives) {
  ServeEndless(server, "/endless");
  auto request = WebRequest::Get(server.Url("/endless"));
  request->Send();
  // The request owns the handler, so this plain pointer holds as long as the request lives and its
  // handler is not replaced.
  const auto* memory = request->DownloadHandlerAs<MemoryDownloadHandler>();
  std::size_t seen = 0;
  ASSERT_TRUE(world.StepUntil([&] {
    // One snapshot serves all the checks of this round, so size and content belong to the same
    // moment while more bytes come in.
    const std::string text = memory->Text();
    EXPECT_GE(text.size(), seen);
    // The server sends nothing but 'e', so any other character would mean the text was read while
    // half written.
    EXPECT_EQ(text.find_first_not_of('e'), std::string::npos);
    seen = text.size();
    // 1 MiB is 16 pieces of 64 KiB, so the text has to grow past many writes before the test is
    // content.
    return seen > 1024 * 1024;
  }));
  request->Abort();
}

// Persists once `count` bodies are being persisted at the same time; fails when left alone.
class MeetingPersist : public MemoryDownloadHandler {
 public:
  // Shared by the handlers that are to meet. `inside` is guarded by the mutex and only goes up, so
  // a handler that wakes late still finds the count reached.
  struct Meeting {
    std::mutex mutex;
    std::condition_variable arrived;
    int inside = 0;
  };
  MeetingPersist(std::shared_ptr<Meeting> meeting, int count)
      : meeting_(std::move(meeting)), count_(count) {}

  // Each call counts itself in and waits for the others. With a count of 3, the first two sleep
  // and the third raises `inside` to 3, wakes them and passes without waiting. Were bodies
  // persisted one after another, the first would wait ten seconds alone and fail.
  Status Persist() override {
    std::unique_lock lock(meeting_->mutex);
    ++meeting_->inside;
    meeting_->arrived.notify_all();
    // Waiting gives the mutex up, which lets the other handlers in; the result is the condition's
    // own value, so a wake-up without enough arrivals does not count as a meeting.
    const bool met = meeting_->arrived.wait_for(lock, std::chrono::seconds(10),
                                                [&] { return meeting_->inside >= count_; });
    return met ? Status() : Failure("persisted alone");
  }

 private:
  std::shared_ptr<Meeting> meeting_;
  int count_;
};

TEST_F(WebTest, BodiesThatArrivedWholeArePersistedAtTheSameTimeNotOneAfterAnother) {
  server.ServeText("/body", "whole");
  const int kRequests = 3;
  auto meeting = std::make_shared<MeetingPersist::Meeting>();
  std::vector<std::shared_ptr<WebRequest>> requests;
  for (int i = 0; i < kRequests; ++i) {
    auto request = WebRequest::Create(server.Url("/body"));
    // Each request has a handler of its own; only the meeting is common to them.
    request->SetDownloadHandler(std::make_shared<MeetingPersist>(meeting, kRequests));
    request->Send();
    requests.push_back(request);
  }
  for (const auto& request : requests) {
    ASSERT_TRUE(StepUntilDone(request));
    EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  }
}

// Six endless downloads, even ones to files and odd ones to memory. The first three are aborted by
// hand and the other three are left for the World's end, so both ways out meet both kinds of
// handler.
TEST(WebClientTeardown, AbortsThenTheWorldGoingWhileBodiesStreamLeaveNoFilesAndNoCallbacks) {
  testing::LocalHttpServer server;
  ServeEndless(server, "/endless");
  const int kRequests = 6;
  std::vector<std::shared_ptr<WebRequest>> requests;
  // Declared before the World, so the callbacks' reference stays valid through its teardown.
  std::vector<int> completions(kRequests, 0);
  // Outside the World's own folders, which go with it.
  std::string folderName = (fs::temp_directory_path() / "tarnwick-web-teardown-XXXXXX").string();
  // mkdtemp writes the chosen name over the X's, so it needs the string's own buffer; the length
  // does not change.
  ASSERT_NE(::mkdtemp(folderName.data()), nullptr);
  const fs::path folder = folderName;
  {
    testing::TestWorld world;
    for (int i = 0; i < kRequests; ++i) {
      auto request = WebRequest::Create(server.Url("/endless"));
      // Files and memory both: each kind of handler is mid-write when its request goes.
      if (i % 2 == 0) {
        request->SetDownloadHandler(
            std::make_shared<FileDownloadHandler>(folder / ("file_" + std::to_string(i))));
      } else {
        request->SetDownloadHandler(std::make_shared<MemoryDownloadHandler>());
      }
      request->OnCompleted([&completions, i](WebRequest&) { ++completions[i]; });
      request->Send();
      requests.push_back(request);
    }
    // Waits until each request shows bytes, so no abort below hits a transfer that has yet to
    // receive anything.
    ASSERT_TRUE(world.StepUntil([&] {
      for (const auto& request : requests) {
        if (request->DownloadedBytes() == 0) return false;
      }
      return true;
    }));
    for (int i = 0; i < kRequests / 2; ++i) {
      requests[i]->Abort();
      EXPECT_TRUE(requests[i]->IsDone());
      EXPECT_EQ(requests[i]->Error(), "Request aborted");
      // The callback has run inside Abort itself, as no frame was stepped since.
      EXPECT_EQ(completions[i], 1);
    }
    // Aborted transfers leave the count at once: 6 started less 3 aborted leaves 3.
    EXPECT_EQ(world->Service<WebClient>().ActiveCount(), static_cast<std::size_t>(kRequests / 2));
    // Gives a late second callback some frames to show up in before the counts are checked.
    world.Step(3);
    for (int i = kRequests / 2; i < kRequests; ++i) EXPECT_FALSE(requests[i]->IsDone());
  }
  for (int i = 0; i < kRequests; ++i) {
    SCOPED_TRACE(i);
    EXPECT_TRUE(requests[i]->IsDone());
    EXPECT_EQ(requests[i]->Error(), "Request aborted");
    // Requests 0 to 2 keep the one call from their Abort; 3 to 5 ended with the World and get
    // none.
    EXPECT_EQ(completions[i], i < kRequests / 2 ? 1 : 0);
  }
  EXPECT_EQ(testing::FileNames(folder), std::vector<std::string>{});
  fs::remove_all(folder);
}

}  // namespace
}  // namespace engine
