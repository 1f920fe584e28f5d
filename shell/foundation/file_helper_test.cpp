#include "shell/foundation/file_helper.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <map>

#include "testing/files.h"
#include "testing/test_world.h"

namespace {

namespace fs = std::filesystem;
using Common::Utils::FileHelper;
using engine::LogType;
using Lines = std::vector<std::string>;

// The kernel refuses both reading and unlinking this file, whoever the caller is.
constexpr const char* kUnreadable = "/proc/self/mem";

struct ChildResult {
  bool failed = false;
  Lines errors;
};

// Runs `operation` (true when it reports failure) in a child process under a resource limit and
// brings back its verdict and the error lines it logged. A parent-side limit would break the test.
ChildResult RunLimited(testing::TestWorld& world, int resource, rlim_t limit,
                       const std::function<bool()>& operation) {
  int channel[2];
  EXPECT_EQ(::pipe(channel), 0);
  pid_t child = ::fork();
  if (child == 0) {
    ::close(channel[0]);
    std::signal(SIGXFSZ, SIG_IGN);  // an oversized write then fails instead of killing us
    rlimit value{limit, limit};
    ::setrlimit(resource, &value);
    std::string report = operation() ? "1" : "0";
    for (const std::string& line : world.Messages(LogType::Error)) report += '\0' + line;
    ssize_t written = ::write(channel[1], report.data(), report.size());
    ::_exit(written == static_cast<ssize_t>(report.size()) ? 0 : 1);
  }
  ::close(channel[1]);
  std::string report;
  char buffer[4096];
  for (ssize_t count; (count = ::read(channel[0], buffer, sizeof buffer)) > 0;) {
    report.append(buffer, static_cast<std::size_t>(count));
  }
  ::close(channel[0]);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ChildResult result;
  result.failed = report.starts_with('1');
  for (std::size_t at = report.find('\0'); at != std::string::npos;) {
    std::size_t next = report.find('\0', at + 1);
    result.errors.push_back(
        report.substr(at + 1, next == std::string::npos ? next : next - at - 1));
    at = next;
  }
  return result;
}

// Exactly one error line: `prefix` followed by a message naming the cause `error`.
void ExpectOneError(const Lines& errors, const std::string& prefix, int error) {
  ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
  EXPECT_TRUE(errors[0].starts_with(prefix)) << errors[0];
  EXPECT_NE(errors[0].find(std::strerror(error), prefix.size()), std::string::npos) << errors[0];
}

class FileHelperTest : public ::testing::Test {
 protected:
  std::string Path(std::string_view relative) const { return (world.Root() / relative).string(); }
  Lines Errors() const { return world.Messages(LogType::Error); }
  // A path below a regular file: nothing can ever be created there.
  std::string BelowAFile(std::string_view name) {
    testing::WriteText(Path("plain"), "x");
    return Path("plain/") + std::string(name);
  }

  testing::TestWorld world;
};

TEST_F(FileHelperTest, ExistenceTestsTellFilesFromDirectories) {
  testing::WriteText(Path("dir/file.txt"), "x");
  struct Case {
    std::string path;
    bool file, dir;
  } cases[] = {{Path("dir/file.txt"), true, false},
               {Path("dir"), false, true},
               {Path("missing"), false, false},
               {Path("dir/file.txt/below"), false, false},
               {"", false, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileHelper::FileExists(c.path), c.file) << c.path;
    EXPECT_EQ(FileHelper::DirExists(c.path), c.dir) << c.path;
  }
}

TEST_F(FileHelperTest, FileNameFromUrlRunsFromTheLastSlashToTheLastPoint) {
  struct Case {
    std::string url;
    std::optional<std::string> name;
  } cases[] = {{"http://cdn.example.com/files/name.ext", "/name"},
               {"http://cdn.example.com/a/b.tar.gz", "/b.tar"},
               {"http://cdn.example.com/", std::nullopt},
               {"http://cdn.example.com/files/name", std::nullopt},
               {"name.ext", std::nullopt},
               {"dir/.hidden", "/"}};
  for (const Case& c : cases) EXPECT_EQ(FileHelper::GetFileNameFromUrl(c.url), c.name) << c.url;
}

TEST_F(FileHelperTest, CheckFileDirCreatesMissingParentsAndLetsFailuresThrough) {
  EXPECT_FALSE(FileHelper::CheckFileDir(""));
  EXPECT_TRUE(FileHelper::CheckFileDir(Path("a/b/c/file.txt")));
  EXPECT_TRUE(fs::is_directory(Path("a/b/c")));
  EXPECT_FALSE(fs::exists(Path("a/b/c/file.txt")));
  EXPECT_THROW(FileHelper::CheckFileDir(BelowAFile("sub/file.txt")), fs::filesystem_error);
}

TEST_F(FileHelperTest, WritesCreateTheFolderAndReplaceTheWholeFileWithoutAByteOrderMark) {
  const std::string text = "h\xC3\xA9llo";
  const std::string path = Path("new/folder/file.txt");
  testing::WriteText(Path("old.txt"), "a much longer old content");
  ::chmod(Path("old.txt").c_str(), 0444);

  EXPECT_TRUE(FileHelper::SafeWriteAllText(path, text));
  EXPECT_EQ(testing::ReadText(path), text);
  EXPECT_EQ(FileHelper::SafeReadAllText(path), text);

  EXPECT_TRUE(FileHelper::SafeWriteAllBytes(Path("old.txt"), {0, 0xFF, 'x'}));
  EXPECT_EQ(testing::ReadBytes(Path("old.txt")), (std::vector<std::uint8_t>{0, 0xFF, 'x'}));
  EXPECT_EQ(FileHelper::SafeReadAllBytes(Path("old.txt")), testing::ReadBytes(Path("old.txt")));
  EXPECT_NE(fs::status(Path("old.txt")).permissions() & fs::perms::owner_write, fs::perms::none);

  EXPECT_TRUE(FileHelper::SafeWriteAllLines(path, {"one", "", text}));
  EXPECT_EQ(testing::ReadText(path), "one\n\n" + text + "\n");
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FileHelperTest, ReadLinesEndAtLineFeedsCarriageReturnsOrBoth) {
  struct Case {
    std::string text;
    Lines lines;
  } cases[] = {{"a\nb\r\nc\rd", {"a", "b", "c", "d"}},
               {"a\n\nb\n", {"a", "", "b"}},
               {"\r\n", {""}},
               {"\n\r", {"", ""}},
               {"", {}}};
  for (const Case& c : cases) {
    testing::WriteText(Path("lines.txt"), c.text);
    EXPECT_EQ(FileHelper::SafeReadAllLines(Path("lines.txt")), c.lines) << c.text;
  }
}

TEST_F(FileHelperTest, TextReadsSkipAByteOrderMarkAndDecodeByIt) {
  using namespace std::string_literals;
  const std::string expected = "h\xC3\xA9\xF0\x9F\x98\x80";  // "hé😀"
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;
  } cases[] = {
      {"utf-8", "\xEF\xBB\xBFh\xC3\xA9\xF0\x9F\x98\x80"s, expected},
      {"utf-16 le", "\xFF\xFEh\0\xE9\0\x3D\xD8\x00\xDE"s, expected},
      {"utf-16 be", "\xFE\xFF\0h\0\xE9\xD8\x3D\xDE\x00"s, expected},
      {"utf-32 le", "\xFF\xFE\0\0h\0\0\0\xE9\0\0\0\x00\xF6\x01\0"s, expected},
      {"utf-32 be", "\0\0\xFE\xFF\0\0\0h\0\0\0\xE9\0\x01\xF6\x00"s, expected},
      {"utf-16 le lone surrogate", "\xFF\xFE\x3D\xD8h\0"s, "\xEF\xBF\xBDh"},
      {"no mark", "h\xC3\xA9\xF0\x9F\x98\x80", expected},
  };
  for (const Case& c : cases) {
    testing::WriteText(Path("text.txt"), c.bytes);
    EXPECT_EQ(FileHelper::SafeReadAllText(Path("text.txt")), c.text) << c.name;
    EXPECT_EQ(FileHelper::SafeReadAllBytes(Path("text.txt")), testing::Bytes(c.bytes)) << c.name;
  }
  testing::WriteText(Path("lines.txt"),
                     "\xFF\xFE"
                     "a\0\r\0\n\0b\0"s);
  EXPECT_EQ(FileHelper::SafeReadAllLines(Path("lines.txt")), (Lines{"a", "b"}));
}

TEST_F(FileHelperTest, ReadsOfNothingGiveNothingAndLogNothing) {
  for (const std::string& path : {Path("missing.txt"), std::string()}) {
    EXPECT_EQ(FileHelper::SafeReadAllBytes(path), std::nullopt);
    EXPECT_EQ(FileHelper::SafeReadAllLines(path), std::nullopt);
    EXPECT_EQ(FileHelper::SafeReadAllText(path), std::nullopt);
    EXPECT_EQ(FileHelper::SafeReadAllBase64(path), std::nullopt);
  }
  EXPECT_TRUE(world.Logs().empty());
}

TEST_F(FileHelperTest, Base64IsTheStandardPaddedForm) {
  struct Case {
    std::string bytes, base64;
  } cases[] = {{"", ""},        {"f", "Zg=="},          {"fo", "Zm8="},
               {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}, {"\xFB\xFF", "+/8="}};
  for (const Case& c : cases) {
    testing::WriteText(Path("data.bin"), c.bytes);
    EXPECT_EQ(FileHelper::SafeReadAllBase64(Path("data.bin")), c.base64) << c.bytes;
  }
}

TEST_F(FileHelperTest, AFailedReadLogsOneLineAndGivesNothing) {
  const std::string path = kUnreadable;
  EXPECT_EQ(FileHelper::SafeReadAllText(path), std::nullopt);
  ExpectOneError(Errors(), "SafeReadAllText failed! path = " + path + " with err = ", EIO);
  world.ClearLogs();
  EXPECT_EQ(FileHelper::SafeReadAllLines(path), std::nullopt);
  ExpectOneError(Errors(), "SafeReadAllLines failed! path = " + path + " with err = ", EIO);
  world.ClearLogs();
  EXPECT_EQ(FileHelper::SafeReadAllBase64(path), std::nullopt);
  ExpectOneError(Errors(), "SafeReadAllBytes failed! path = " + path + " with err = ", EIO);
}

TEST_F(FileHelperTest, AWriteBelowAFileLogsOneLineAndReturnsFalse) {
  const std::string path = BelowAFile("file.txt");
  struct Case {
    const char* name;
    std::function<bool()> write;
  } cases[] = {
      {"SafeWriteAllBytes", [&] { return FileHelper::SafeWriteAllBytes(path, {'x'}); }},
      {"SafeWriteAllLines", [&] { return FileHelper::SafeWriteAllLines(path, {"x"}); }},
      {"SafeWriteAllText", [&] { return FileHelper::SafeWriteAllText(path, "x"); }},
  };
  for (const Case& c : cases) {
    world.ClearLogs();
    EXPECT_FALSE(c.write()) << c.name;
    ExpectOneError(Errors(), fmt::format("{} failed! path = {} with err = ", c.name, path),
                   ENOTDIR);
  }
  EXPECT_FALSE(FileHelper::SafeWriteAllText("", "x"));
}

TEST_F(FileHelperTest, AWriteCutShortByTheFileSizeLimitLogsOneLineAndOnlyTextIsRemoved) {
  const std::string big(8192, 'x');
  struct Case {
    const char* name;
    std::function<bool(const std::string&)> write;
    bool removed;
  } cases[] = {
      {"SafeWriteAllBytes",
       [&](const std::string& path) {
         return FileHelper::SafeWriteAllBytes(path, testing::Bytes(big));
       },
       false},
      {"SafeWriteAllLines",
       [&](const std::string& path) { return FileHelper::SafeWriteAllLines(path, {big}); }, false},
      {"SafeWriteAllText",
       [&](const std::string& path) { return FileHelper::SafeWriteAllText(path, big); }, true},
  };
  for (const Case& c : cases) {
    const std::string path = Path(c.name);
    ChildResult result = RunLimited(world, RLIMIT_FSIZE, 1024, [&] { return !c.write(path); });
    EXPECT_TRUE(result.failed) << c.name;
    ExpectOneError(result.errors, fmt::format("{} failed! path = {} with err = ", c.name, path),
                   EFBIG);
    EXPECT_EQ(fs::exists(path), !c.removed) << c.name;
  }
}

TEST_F(FileHelperTest, ClearAndDeleteDirHandleWholeTreesAndAbsentFolders) {
  for (const char* file : {"tree/a.txt", "tree/sub/b.txt", "tree/sub/deeper/c"}) {
    testing::WriteText(Path(file), "x");
  }
  ::chmod(Path("tree/sub/b.txt").c_str(), 0444);
  EXPECT_TRUE(FileHelper::SafeClearDir(Path("tree")));
  EXPECT_TRUE(fs::is_directory(Path("tree")));
  EXPECT_TRUE(fs::is_empty(Path("tree")));
  EXPECT_TRUE(FileHelper::SafeClearDir(Path("fresh/nested")));
  EXPECT_TRUE(fs::is_directory(Path("fresh/nested")));

  testing::WriteText(Path("fresh/nested/x/y.txt"), "x");
  EXPECT_TRUE(FileHelper::SafeDeleteDir(Path("fresh")));
  EXPECT_FALSE(fs::exists(Path("fresh")));
  EXPECT_TRUE(FileHelper::SafeDeleteDir(Path("fresh")));
  EXPECT_FALSE(FileHelper::SafeDeleteDir(""));
  EXPECT_FALSE(FileHelper::SafeClearDir(""));
  EXPECT_TRUE(Errors().empty());

  const std::string blocked = BelowAFile("dir");
  EXPECT_FALSE(FileHelper::SafeClearDir(blocked));
  ExpectOneError(Errors(), "SafeClearDir failed! path = " + blocked + " with err = ", ENOTDIR);
}

// A tree holding a symlink to an outside folder and one to an outside read-only file.
class FileHelperLinkTest : public FileHelperTest {
 protected:
  FileHelperLinkTest() {
    testing::WriteText(Path("tree/a.txt"), "a");
    testing::WriteText(Path("tree/sub/b.hash"), "b");
    testing::WriteText(Path("outside/keep.txt"), "keep");
    testing::WriteText(Path("outside/keep.hash"), "keep");
    ::chmod(Path("outside/keep.txt").c_str(), 0444);
    fs::create_directory_symlink(Path("outside"), Path("tree/sub/link"));
    fs::create_symlink(Path("outside/keep.txt"), Path("tree/filelink.txt"));
  }

  void ExpectOutsideUntouched() {
    EXPECT_EQ(testing::ReadText(Path("outside/keep.txt")), "keep");
    EXPECT_EQ(testing::ReadText(Path("outside/keep.hash")), "keep");
    EXPECT_EQ(fs::status(Path("outside/keep.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
};

TEST_F(FileHelperLinkTest, DeleteDirRemovesLinksNotWhatTheyPointAt) {
  EXPECT_TRUE(FileHelper::SafeDeleteDir(Path("tree")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree"))));
  ExpectOutsideUntouched();
}

TEST_F(FileHelperLinkTest, DeleteFilesDoesNotReachThroughLinks) {
  EXPECT_TRUE(FileHelper::SafeDeleteFiles(Path("tree"), "*.hash"));
  EXPECT_TRUE(FileHelper::SafeDeleteFiles(Path("tree"), "*.txt"));
  EXPECT_FALSE(fs::exists(Path("tree/sub/b.hash")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("tree/filelink.txt"))));
  EXPECT_TRUE(fs::is_symlink(Path("tree/sub/link")));
  ExpectOutsideUntouched();
}

TEST_F(FileHelperLinkTest, CountAndCopyDirSkipLinkedFolders) {
  EXPECT_EQ(FileHelper::GetFilesCount(Path("tree")), 3);
  EXPECT_TRUE(FileHelper::SafeCopyDir(Path("tree"), Path("copy")));
  EXPECT_EQ(testing::ReadText(Path("copy/a.txt")), "a");
  EXPECT_EQ(testing::ReadText(Path("copy/sub/b.hash")), "b");
  EXPECT_EQ(testing::ReadText(Path("copy/filelink.txt")), "keep");
  EXPECT_FALSE(fs::exists(fs::symlink_status(Path("copy/sub/link"))));
  EXPECT_EQ(FileHelper::GetFilesCount(Path("copy")), 3);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FileHelperTest, DeleteFilesMatchesNamesByWildcardInEverySubfolder) {
  struct Case {
    std::string reg;
    Lines survivors;
  } cases[] = {{"*.hash", {"README", "a.txt", "ab.txt", "sub/abc.txt"}},
               {"a?.txt", {"README", "a.txt", "sub/abc.txt", "sub/deep/x.hash", "y.hash"}},
               {"*.*", {}},
               {"*.", {"README", "a.txt", "ab.txt", "sub/abc.txt", "sub/deep/x.hash", "y.hash"}},
               {"*", {}}};
  for (const Case& c : cases) {
    for (const char* file :
         {"README", "a.txt", "ab.txt", "sub/abc.txt", "sub/deep/x.hash", "y.hash"}) {
      testing::WriteText(Path(std::string("tree/") + file), "x");
    }
    EXPECT_TRUE(FileHelper::SafeDeleteFiles(Path("tree"), c.reg));
    Lines survivors;
    for (const auto& entry : fs::recursive_directory_iterator(Path("tree"))) {
      if (entry.is_regular_file())
        survivors.push_back(entry.path().lexically_relative(Path("tree")));
    }
    std::sort(survivors.begin(), survivors.end());
    EXPECT_EQ(survivors, c.survivors) << c.reg;
  }
  EXPECT_FALSE(FileHelper::SafeDeleteFiles(Path("missing")));
  EXPECT_FALSE(FileHelper::SafeDeleteFiles(""));
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FileHelperTest, DeleteFileIsTrueWhenThereIsNothingAndLogsARefusal) {
  testing::WriteText(Path("file.txt"), "x");
  ::chmod(Path("file.txt").c_str(), 0444);
  EXPECT_TRUE(FileHelper::SafeDeleteFile(Path("file.txt")));
  EXPECT_FALSE(fs::exists(Path("file.txt")));
  EXPECT_TRUE(FileHelper::SafeDeleteFile(Path("file.txt")));
  EXPECT_FALSE(FileHelper::SafeDeleteFile(""));
  EXPECT_TRUE(Errors().empty());

  EXPECT_FALSE(FileHelper::SafeDeleteFile(kUnreadable));
  ExpectOneError(Errors(), fmt::format("SafeDeleteFile failed! path = {} with err: ", kUnreadable),
                 EPERM);
}

TEST_F(FileHelperTest, RenameReplacesTheDestinationAndKeepsItWhenTheMoveFails) {
  testing::WriteText(Path("source.txt"), "new");
  testing::WriteText(Path("dest.txt"), "old and longer");
  EXPECT_TRUE(FileHelper::SafeRenameFile(Path("source.txt"), Path("dest.txt")));
  EXPECT_EQ(testing::ReadText(Path("dest.txt")), "new");
  EXPECT_FALSE(fs::exists(Path("source.txt")));
  EXPECT_TRUE(FileHelper::SafeRenameFile(Path("source.txt"), Path("dest.txt")));
  EXPECT_EQ(testing::ReadText(Path("dest.txt")), "new");
  EXPECT_FALSE(FileHelper::SafeRenameFile("", Path("dest.txt")));
  EXPECT_TRUE(Errors().empty());

  testing::WriteText(Path("source.txt"), "new");
  testing::WriteText(Path("busy/inner.txt"), "x");
  EXPECT_FALSE(FileHelper::SafeRenameFile(Path("source.txt"), Path("busy")));
  ExpectOneError(Errors(),
                 "SafeRenameFile failed! path = " + Path("source.txt") + " with err: ", EISDIR);
  EXPECT_EQ(testing::ReadText(Path("source.txt")), "new");
  EXPECT_EQ(testing::ReadText(Path("busy/inner.txt")), "x");
}

// A folder on another file system than the test root, removed with the test.
class OtherFileSystem {
 public:
  OtherFileSystem(const fs::path& root) {
    struct stat here {
    }, there{};
    if (::stat(root.c_str(), &here) != 0 || ::stat("/dev/shm", &there) != 0 ||
        here.st_dev == there.st_dev) {
      return;
    }
    std::string name = "/dev/shm/file-helper-test-XXXXXX";
    if (::mkdtemp(name.data())) folder_ = name;
  }
  ~OtherFileSystem() {
    std::error_code ignored;
    if (!folder_.empty()) fs::remove_all(folder_, ignored);
  }
  const fs::path& Folder() const { return folder_; }

 private:
  fs::path folder_;
};

TEST_F(FileHelperTest, RenameAcrossFileSystemsMovesAndKeepsTheDestinationOnFailure) {
  OtherFileSystem other(world.Root());
  if (other.Folder().empty()) GTEST_SKIP() << "no second file system at /dev/shm";
  const std::string dest = (other.Folder() / "dest.txt").string();
  testing::WriteText(Path("source.txt"), "new");
  testing::WriteText(dest, "old");
  EXPECT_TRUE(FileHelper::SafeRenameFile(Path("source.txt"), dest));
  EXPECT_EQ(testing::ReadText(dest), "new");
  EXPECT_FALSE(fs::exists(Path("source.txt")));

  testing::WriteText(Path("big.txt"), std::string(8192, 'x'));
  ChildResult result = RunLimited(world, RLIMIT_FSIZE, 1024, [&] {
    return !FileHelper::SafeRenameFile(Path("big.txt"), dest);
  });
  EXPECT_TRUE(result.failed);
  ExpectOneError(result.errors,
                 "SafeRenameFile failed! path = " + Path("big.txt") + " with err: ", EFBIG);
  EXPECT_EQ(testing::ReadText(dest), "new");
  EXPECT_TRUE(fs::exists(Path("big.txt")));
  EXPECT_EQ(FileHelper::GetFilesCount(other.Folder().string()), 1);
}

TEST_F(FileHelperTest, CopyFileOverwritesAndKeepsTheDestinationWhenTheCopyFails) {
  testing::WriteText(Path("from.txt"), "new");
  testing::WriteText(Path("to/dest.txt"), "old and longer");
  EXPECT_TRUE(FileHelper::SafeCopyFile(Path("from.txt"), Path("to/dest.txt")));
  EXPECT_EQ(testing::ReadText(Path("to/dest.txt")), "new");
  EXPECT_TRUE(FileHelper::SafeCopyFile(Path("from.txt"), Path("made/on/demand.txt")));
  EXPECT_EQ(testing::ReadText(Path("made/on/demand.txt")), "new");
  EXPECT_FALSE(FileHelper::SafeCopyFile(Path("missing.txt"), Path("to/dest.txt")));
  EXPECT_FALSE(FileHelper::SafeCopyFile("", Path("to/dest.txt")));
  EXPECT_TRUE(Errors().empty());

  testing::WriteText(Path("big.txt"), std::string(8192, 'x'));
  ChildResult result = RunLimited(world, RLIMIT_FSIZE, 1024, [&] {
    return !FileHelper::SafeCopyFile(Path("big.txt"), Path("to/dest.txt"));
  });
  EXPECT_TRUE(result.failed);
  ExpectOneError(result.errors,
                 fmt::format("SafeCopyFile failed! formFile = {}, toFile = {}, with err = ",
                             Path("big.txt"), Path("to/dest.txt")),
                 EFBIG);
  EXPECT_EQ(testing::ReadText(Path("to/dest.txt")), "new");
  EXPECT_EQ(FileHelper::GetFilesCount(Path("to")), 1);

  world.ClearLogs();
  const std::string blocked = BelowAFile("dest.txt");
  EXPECT_FALSE(FileHelper::SafeCopyFile(Path("from.txt"), blocked));
  ExpectOneError(Errors(),
                 fmt::format("SafeCopyFile failed! formFile = {}, toFile = {}, with err = ",
                             Path("from.txt"), blocked),
                 ENOTDIR);
}

TEST_F(FileHelperTest, CopyDirJoinsRelativePathsWithExactlyOneSlash) {
  testing::WriteText(Path("from/a.txt"), "a");
  testing::WriteText(Path("from/sub/b.hash"), "b");
  // A folder where a copy must land makes SafeCopyFile log the destination path it was given.
  testing::WriteText(Path("to/sub/b.hash/blocker"), "x");
  struct Case {
    std::string fromSuffix, toSuffix;
  } cases[] = {{"", ""}, {"/", "/"}, {"", "//"}, {"/", ""}};
  for (const Case& c : cases) {
    world.ClearLogs();
    fs::remove(Path("to/a.txt"));
    EXPECT_TRUE(FileHelper::SafeCopyDir(Path("from") + c.fromSuffix, Path("to") + c.toSuffix));
    EXPECT_EQ(testing::ReadText(Path("to/a.txt")), "a");
    SCOPED_TRACE(c.fromSuffix + " " + c.toSuffix);
    ExpectOneError(Errors(),
                   fmt::format("SafeCopyFile failed! formFile = {}, toFile = {}, with err = ",
                               Path("from/sub/b.hash"), Path("to/sub/b.hash")),
                   EISDIR);
  }
}

TEST_F(FileHelperTest, CopyDirCopiesOnlyMatchingFiles) {
  testing::WriteText(Path("from/a.txt"), "a");
  testing::WriteText(Path("from/sub/b.hash"), "b");
  EXPECT_TRUE(FileHelper::SafeCopyDir(Path("from"), Path("to"), "*.hash"));
  EXPECT_EQ(testing::ReadText(Path("to/sub/b.hash")), "b");
  EXPECT_EQ(FileHelper::GetFilesCount(Path("to")), 1);
  EXPECT_FALSE(FileHelper::SafeCopyDir(Path("missing"), Path("to")));
  EXPECT_FALSE(FileHelper::SafeCopyDir("", Path("to")));
  EXPECT_TRUE(Errors().empty());
}

// Every file below `folder` with its contents, so a test can see that nothing was touched.
std::map<std::string, std::string> Snapshot(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    std::string relative = entry.path().lexically_relative(folder).string();
    files[relative] = entry.is_regular_file() ? testing::ReadText(entry.path()) : "<dir>";
  }
  return files;
}

TEST_F(FileHelperTest, APathHoldingNulIsRefusedByEveryOperationWithoutTouchingTheShorterPath) {
  using namespace std::string_literals;
  testing::WriteText(Path("d/keep"), "kept");
  testing::WriteText(Path("d/sub/inner"), "inner");
  const std::string d = Path("d");
  const std::string file = d + "/keep\0.tmp"s;   // cut at the NUL: d/keep
  const std::string folder = d + "/sub\0.tmp"s;  // cut at the NUL: d/sub
  const std::map<std::string, std::string> before = Snapshot(d);
  struct Case {
    std::string prefix;  // of the one error line
    std::function<bool()> refused;
  };
  const Case cases[] = {
      {"SafeWriteAllBytes failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeWriteAllBytes(file, {'x'}); }},
      {"SafeWriteAllLines failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeWriteAllLines(file, {"x"}); }},
      {"SafeWriteAllText failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeWriteAllText(file, "x"); }},
      {"SafeReadAllBytes failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeReadAllBytes(file); }},
      {"SafeReadAllLines failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeReadAllLines(file); }},
      {"SafeReadAllText failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeReadAllText(file); }},
      {"SafeReadAllBytes failed! path = " + file + " with err = ",
       [&] { return !FileHelper::SafeReadAllBase64(file); }},
      {"SafeClearDir failed! path = " + folder + " with err = ",
       [&] { return !FileHelper::SafeClearDir(folder); }},
      {"SafeDeleteDir failed! path = " + folder + " with err: ",
       [&] { return !FileHelper::SafeDeleteDir(folder); }},
      {"SafeDeleteFiles failed! path = " + folder + " with err: ",
       [&] { return !FileHelper::SafeDeleteFiles(folder); }},
      {"SafeDeleteFile failed! path = " + file + " with err: ",
       [&] { return !FileHelper::SafeDeleteFile(file); }},
      {"SafeRenameFile failed! path = " + file + " with err: ",
       [&] { return !FileHelper::SafeRenameFile(file, d + "/moved"); }},
      {"SafeRenameFile failed! path = " + d + "/keep with err: ",
       [&] { return !FileHelper::SafeRenameFile(d + "/keep", file); }},
      {fmt::format("SafeCopyFile failed! formFile = {}, toFile = {}/copy, with err = ", file, d),
       [&] { return !FileHelper::SafeCopyFile(file, d + "/copy"); }},
      {fmt::format("SafeCopyFile failed! formFile = {}/sub/inner, toFile = {}, with err = ", d,
                   file),
       [&] { return !FileHelper::SafeCopyFile(d + "/sub/inner", file); }},
      {fmt::format("SafeCopyDir failed! fromDir = {}, toDir = {}/copy, with err = ", folder, d),
       [&] { return !FileHelper::SafeCopyDir(folder, d + "/copy"); }},
      {fmt::format("SafeCopyDir failed! fromDir = {}/sub, toDir = {}, with err = ", d, file),
       [&] { return !FileHelper::SafeCopyDir(d + "/sub", file); }},
      {"", [&] { return FileHelper::GetFilesCount(folder) == 0; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix);
    world.ClearLogs();
    EXPECT_TRUE(c.refused());
    ASSERT_EQ(Errors().size(), 1u) << ::testing::PrintToString(Errors());
    EXPECT_TRUE(Errors()[0].starts_with(c.prefix)) << Errors()[0];
    EXPECT_NE(Errors()[0].find("NUL", c.prefix.size()), std::string::npos) << Errors()[0];
    EXPECT_EQ(Snapshot(d), before);
  }
  world.ClearLogs();
  EXPECT_FALSE(FileHelper::FileExists(file));
  EXPECT_FALSE(FileHelper::DirExists(folder));
  EXPECT_THROW(FileHelper::CheckFileDir(d + "/made\0/below/file"s), std::exception);
  EXPECT_EQ(Snapshot(d), before);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FileHelperTest, TheDefaultPatternMatchesEveryNameAndAnExplicitOneIsLiteral) {
  for (const char* file : {"README", "a.txt", "sub/Makefile", "sub/b.hash"}) {
    testing::WriteText(Path(std::string("from/") + file), "x");
  }
  EXPECT_TRUE(FileHelper::SafeCopyDir(Path("from"), Path("all")));
  EXPECT_EQ(Snapshot(Path("all")), Snapshot(Path("from")));
  EXPECT_TRUE(FileHelper::SafeCopyDir(Path("from"), Path("dotted"), "*.?ash"));
  EXPECT_EQ(Snapshot(Path("dotted")),
            (std::map<std::string, std::string>{{"sub", "<dir>"}, {"sub/b.hash", "x"}}));
  EXPECT_TRUE(FileHelper::SafeDeleteFiles(Path("from")));
  EXPECT_EQ(FileHelper::GetFilesCount(Path("from")), 0);
  EXPECT_TRUE(Errors().empty());
}

TEST_F(FileHelperTest, FilesCountCoversSubfoldersAndLogsOnlyTheMessageOfAFailure) {
  for (const char* file : {"tree/a", "tree/b", "tree/sub/c", "tree/sub/deeper/d"}) {
    testing::WriteText(Path(file), "x");
  }
  fs::create_directories(Path("tree/empty"));
  EXPECT_EQ(FileHelper::GetFilesCount(Path("tree")), 4);
  EXPECT_TRUE(Errors().empty());
  EXPECT_EQ(FileHelper::GetFilesCount(Path("missing")), 0);
  ExpectOneError(Errors(), "", ENOENT);
  EXPECT_EQ(Errors()[0].find("GetFilesCount"), std::string::npos);
}

}  // namespace
