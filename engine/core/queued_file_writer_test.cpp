#include "engine/core/queued_file_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

std::span<const std::uint8_t> BytesOf(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

class QueuedFileWriterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(target.parent_path());
    ::testing::WriteText(target, "old");
  }

  ::testing::TestWorld world;
  fs::path target = world.Root() / "files" / "body.bin";
  std::string seen;
  std::vector<std::thread::id> seenOn;
};

// More than the writer lets run ahead, in pieces of many sizes, so the giver waits for it too.
TEST_F(QueuedFileWriterTest, EveryPieceIsWrittenInOrderOffTheGivingThread) {
  std::string body;
  {
    Expected<ReplacingFile> begun = ReplacingFile::Begin(target);
    ASSERT_TRUE(begun);
    QueuedFileWriter writer(std::move(*begun), [this](std::span<const std::uint8_t> bytes) {
      seen.append(bytes.begin(), bytes.end());
      seenOn.push_back(std::this_thread::get_id());
    });
    for (std::size_t piece = 0; body.size() <= QueuedFileWriter::kMaxQueuedBytes + (1 << 20);
         ++piece) {
      const std::string bytes((piece * 7919) % 300000, static_cast<char>('a' + piece % 26));
      body += bytes;
      ASSERT_TRUE(writer.Append(BytesOf(bytes)));
    }
    EXPECT_EQ(::testing::ReadText(target), "old");
    Expected<ReplacingFile> file = writer.Finish();
    ASSERT_TRUE(file) << file.error().message;
    EXPECT_THROW(writer.Append(BytesOf("late")), std::logic_error);
    EXPECT_THROW(writer.Finish(), std::logic_error);
    ASSERT_TRUE(file->Commit());
  }
  EXPECT_EQ(::testing::ReadText(target), body);
  EXPECT_EQ(seen, body);
  ASSERT_FALSE(seenOn.empty());
  for (std::thread::id id : seenOn) EXPECT_NE(id, std::this_thread::get_id());
  EXPECT_EQ(::testing::FileNames(target.parent_path()), std::vector<std::string>{"body.bin"});
}

// The first piece's write fails. The second piece is taken unless that failure came first; a
// third then waits for room, which comes only once the first write has failed.
TEST_F(QueuedFileWriterTest, TheFirstFailedWriteIsGivenByEveryLaterCallAndNothingAfterIt) {
  const std::string piece(QueuedFileWriter::kMaxQueuedBytes / 2 + 1, 'p');
  {
    std::optional<::testing::FileSizeLimit> limit(std::in_place, 4096);
    Expected<ReplacingFile> begun = ReplacingFile::Begin(target);
    ASSERT_TRUE(begun);
    QueuedFileWriter writer(std::move(*begun), [this](std::span<const std::uint8_t> bytes) {
      seen.append(bytes.begin(), bytes.end());
    });
    ASSERT_TRUE(writer.Append(BytesOf(piece)));
    Status second = writer.Append(BytesOf(piece));
    Status third = second ? writer.Append(BytesOf(piece)) : second;
    ASSERT_FALSE(third);
    EXPECT_NE(third.error().message.find("cannot write file"), std::string::npos)
        << third.error().message;
    // Writes would succeed from here on; a writer that went on would write what is queued.
    limit.reset();
    EXPECT_FALSE(writer.Append(BytesOf("more")));
    Expected<ReplacingFile> file = writer.Finish();
    ASSERT_FALSE(file);
    EXPECT_EQ(file.error().message, third.error().message);
  }
  EXPECT_EQ(seen, "");
  EXPECT_EQ(::testing::ReadText(target), "old");
  EXPECT_EQ(::testing::FileNames(target.parent_path()), std::vector<std::string>{"body.bin"});
}

TEST_F(QueuedFileWriterTest, AWriterDroppedBeforeFinishLeavesTheTargetAndNoTemporary) {
  {
    Expected<ReplacingFile> begun = ReplacingFile::Begin(target);
    ASSERT_TRUE(begun);
    QueuedFileWriter writer(std::move(*begun), nullptr);
    const std::string piece(1 << 20, 'd');
    for (int i = 0; i < 8; ++i) ASSERT_TRUE(writer.Append(BytesOf(piece)));
  }
  EXPECT_EQ(::testing::ReadText(target), "old");
  EXPECT_EQ(::testing::FileNames(target.parent_path()), std::vector<std::string>{"body.bin"});
}

}  // namespace
}  // namespace engine
