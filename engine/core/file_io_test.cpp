#include "engine/core/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

std::vector<std::string> FolderNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FileIo : public ::testing::Test {
 protected:
  ::testing::TestWorld world;
  fs::path folder = world.Root() / "files";
  void SetUp() override { fs::create_directories(folder); }
};

TEST_F(FileIo, ReadsEveryByte) {
  std::string large(200001, 'x');
  for (std::size_t at = 0; at < large.size(); at += 997) large[at] = static_cast<char>(at % 251);
  for (const std::string& bytes : {""s, "a\0b\r\n\xff"s, large}) {
    SCOPED_TRACE(bytes.size());
    ::testing::WriteText(folder / "f", bytes);
    Expected<std::string> read = ReadWholeFile(folder / "f");
    ASSERT_TRUE(read) << read.error().message;
    EXPECT_EQ(*read, bytes);
  }
}

TEST_F(FileIo, ReadsAFileThatReportsNoSize) {
  Expected<std::string> read = ReadWholeFile("/proc/self/status");
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_EQ(read->rfind("Name:", 0), 0u);
  EXPECT_NE(read->find("Umask:"), std::string::npos);
}

TEST_F(FileIo, ReadFailuresAreErrorsNamingThePath) {
  fs::create_directories(folder / "dir");
  struct Case {
    fs::path path;
    bool notFound;
  };
  for (const Case& c : std::vector<Case>{{folder / "missing", true},
                                         {folder / "dir", false},
                                         {fs::path(folder.string() + "/f\0x"s), false},
                                         {fs::path(), true}}) {
    Expected<std::string> read = ReadWholeFile(c.path);
    ASSERT_FALSE(read) << c.path;
    EXPECT_EQ(read.error().IsNotFound(), c.notFound) << read.error().message;
    EXPECT_FALSE(read.error().message.empty());
  }
}

TEST_F(FileIo, ANulInAPathIsRefusedBeforeTheFileSystemSeesIt) {
  ::testing::WriteText(folder / "keep", "old");
  Status written = WriteFileReplacing(fs::path(folder.string() + "/keep\0.tmp"s), "new");
  ASSERT_FALSE(written);
  EXPECT_NE(written.error().message.find("NUL"), std::string::npos);
  EXPECT_EQ(::testing::ReadText(folder / "keep"), "old");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"keep"});
}

TEST_F(FileIo, ReplacesTheTargetAndLeavesNoTemporary) {
  ::testing::WriteText(folder / "t", "old contents");
  ASSERT_TRUE(WriteFileReplacing(folder / "t", "new"));
  EXPECT_EQ(::testing::ReadText(folder / "t"), "new");
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"t"});
}

TEST_F(FileIo, AReplacementKeepsThePermissionsOfTheOldFile) {
  ::testing::WriteText(folder / "t", "old");
  fs::permissions(folder / "t",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(WriteFileReplacing(folder / "t", "new"));
  EXPECT_EQ(fs::status(folder / "t").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

  ASSERT_TRUE(WriteFileReplacing(folder / "fresh", "x"));
  mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(static_cast<mode_t>(fs::status(folder / "fresh").permissions()), 0666 & ~mask);
}

TEST_F(FileIo, AFailedReplacementLeavesTheFolderAsItWas) {
  fs::create_directories(folder / "target" / "inside");
  Status written = WriteFileReplacing(folder / "target", "bytes");
  ASSERT_FALSE(written);
  EXPECT_TRUE(fs::is_directory(folder / "target" / "inside"));
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"target"});

  EXPECT_FALSE(WriteFileReplacing(folder / "no" / "such" / "folder", "bytes"));
}

// Either commit: flushed before the rename, or renamed at once and flushed by whoever records it.
TEST_F(FileIo, APieceByPieceFileTouchesTheTargetOnlyOnCommit) {
  const struct {
    const char* name;
    std::function<Status(ReplacingFile&)> commit;
  } commits[] = {
      {"flushed", [](ReplacingFile& file) { return file.Commit(); }},
      {"unflushed",
       [](ReplacingFile& file) -> Status {
         Expected<UnflushedFile> placed = file.CommitUnflushed();
         if (!placed) return placed.error();
         // A rename in the same folder before the flush is covered by it.
         fs::rename(file.Target(), file.Target().string() + ".moved");
         fs::rename(file.Target().string() + ".moved", file.Target());
         if (Status flushed = placed->Flush(); !flushed) return flushed;
         return placed->Flush();
       }},
  };
  for (const auto& c : commits) {
    SCOPED_TRACE(c.name);
    ::testing::WriteText(folder / "t", "old");
    Expected<ReplacingFile> file = ReplacingFile::Begin(folder / "t");
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->Append("ab"));
    std::vector<std::uint8_t> more{'c', 0, 'd'};
    ASSERT_TRUE(file->Append(std::span<const std::uint8_t>(more)));
    EXPECT_EQ(::testing::ReadText(folder / "t"), "old");
    EXPECT_TRUE(fs::exists(file->TemporaryPath()));
    ASSERT_TRUE(c.commit(*file));
    EXPECT_EQ(::testing::ReadText(folder / "t"), "abc\0d"s);
    EXPECT_FALSE(file->Append("late"));
    EXPECT_FALSE(file->Commit());
    EXPECT_FALSE(file->CommitUnflushed());

    {
      Expected<ReplacingFile> abandoned = ReplacingFile::Begin(folder / "t");
      ASSERT_TRUE(abandoned);
      ASSERT_TRUE(abandoned->Append("never"));
    }
    EXPECT_EQ(::testing::ReadText(folder / "t"), "abc\0d"s);
    EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"t"});
  }
}

TEST_F(FileIo, AnUnflushedCommitThatCannotRenameLeavesNothingBehind) {
  Expected<ReplacingFile> file = ReplacingFile::Begin(folder / "t");
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->Append("bytes"));
  fs::create_directories(folder / "t" / "inside");
  Expected<UnflushedFile> placed = file->CommitUnflushed();
  ASSERT_FALSE(placed);
  EXPECT_NE(placed.error().message.find("cannot replace file"), std::string::npos);
  EXPECT_EQ(FolderNames(folder), std::vector<std::string>{"t"});
  EXPECT_TRUE(fs::is_directory(folder / "t"));
}

// A writer killed half-way leaves its temporary; the next good write of that target clears it,
// but never the temporary of a writer still at work, nor another target's.
TEST_F(FileIo, TemporariesOfDeadWritersGoWithTheNextReplacement) {
  ::testing::WriteText(folder / "versionCode", "old");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    Expected<ReplacingFile> file = ReplacingFile::Begin(folder / "versionCode");
    if (file) (void)file->Append("half");
    ::_exit(0);  // no destructors: as if killed
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_EQ(FolderNames(folder).size(), 2u);
  EXPECT_EQ(::testing::ReadText(folder / "versionCode"), "old");

  ::testing::WriteText(folder / "other.1-abcdef.tmp", "another target's");
  Expected<ReplacingFile> live = ReplacingFile::Begin(folder / "versionCode");
  ASSERT_TRUE(live);
  ASSERT_TRUE(WriteFileReplacing(folder / "versionCode", "new"));
  EXPECT_EQ(FolderNames(folder),
            (std::vector<std::string>{"other.1-abcdef.tmp", "versionCode",
                                      live->TemporaryPath().filename().string()}));
  ASSERT_TRUE(live->Append("newer"));
  ASSERT_TRUE(live->Commit());
  EXPECT_EQ(::testing::ReadText(folder / "versionCode"), "newer");
}

}  // namespace
}  // namespace engine
