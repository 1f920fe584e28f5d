#include "engine/core/file_flushes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

class FileFlushesTest : public ::testing::Test {
 protected:
  FileFlushesTest() { fs::create_directories(folder); }

  UnflushedFile Placed(const std::string& name) {
    Expected<ReplacingFile> file = ReplacingFile::Begin(folder / name);
    EXPECT_TRUE(file);
    EXPECT_TRUE(file->Append(name));
    Expected<UnflushedFile> placed = file->CommitUnflushed();
    EXPECT_TRUE(placed);
    return std::move(*placed);
  }

  ::testing::TestWorld world;
  fs::path folder = world.Root() / "files";
  FileFlushes flushes;
};

// The wait is what keeps a record from listing a file before it is on the disk.
TEST_F(FileFlushesTest, AWaitEndsOnlyOnceEveryFileAddedBeforeIsFlushed) {
  std::atomic<int> flushed = 0;
  flushes.SetFlush([&](UnflushedFile& file) {
    std::this_thread::sleep_for(30ms);
    Status status = file.Flush();
    ++flushed;
    return status;
  });
  EXPECT_TRUE(flushes.WaitUntilFlushed());
  for (int i = 0; i < 8; ++i) flushes.Add(Placed("f" + std::to_string(i)));
  EXPECT_TRUE(flushes.WaitUntilFlushed());
  EXPECT_EQ(flushed, 8);
  EXPECT_EQ(::testing::ReadText(folder / "f3"), "f3");
}

TEST_F(FileFlushesTest, FlushesRunAtTheSameTime) {
  std::mutex mutex;
  std::condition_variable changed;
  int running = 0;
  int most = 0;
  flushes.SetFlush([&](UnflushedFile& file) {
    std::unique_lock lock(mutex);
    most = std::max(most, ++running);
    changed.notify_all();
    // Each waits a while for the others to come in.
    changed.wait_for(lock, 2s, [&] { return most >= 3; });
    --running;
    return file.Flush();
  });
  for (int i = 0; i < 3; ++i) flushes.Add(Placed("f" + std::to_string(i)));
  EXPECT_TRUE(flushes.WaitUntilFlushed());
  EXPECT_EQ(most, 3);
}

TEST_F(FileFlushesTest, AFailedFlushFailsThatWaitAndEveryLaterOne) {
  flushes.SetFlush([](UnflushedFile& file) -> Status {
    if (Status flushed = file.Flush(); !flushed) return flushed;
    return Failure("the disk is gone");
  });
  flushes.Add(Placed("bad"));
  Status first = flushes.WaitUntilFlushed();
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error().message, "the disk is gone");

  std::atomic<int> flushed = 0;
  flushes.SetFlush([&](UnflushedFile& file) {
    ++flushed;
    return file.Flush();
  });
  flushes.Add(Placed("good"));
  EXPECT_FALSE(flushes.WaitUntilFlushed());
  EXPECT_EQ(flushed, 1);
}

TEST_F(FileFlushesTest, FilesNotFlushedWhenTheirOwnerGoesAreLeftInPlace) {
  {
    FileFlushes going;
    going.SetFlush([](UnflushedFile& file) {
      std::this_thread::sleep_for(20ms);
      return file.Flush();
    });
    for (int i = 0; i < 12; ++i) going.Add(Placed("f" + std::to_string(i)));
  }
  for (int i = 0; i < 12; ++i) {
    const std::string name = "f" + std::to_string(i);
    EXPECT_EQ(::testing::ReadText(folder / name), name);
  }
}

}  // namespace
}  // namespace engine
