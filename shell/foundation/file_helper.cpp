#include "shell/foundation/file_helper.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <span>
#include <stdexcept>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "shell/foundation/base64.h"
#include "shell/foundation/text_decoding.h"

namespace Common::Utils {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowLastError(const char* what, const fs::path& path) {
  throw fs::filesystem_error(what, path, std::error_code(errno, std::generic_category()));
}

// Runs work; any failure becomes one error line of `format`, filled with `args` and the failure's
// message, and the empty result (false or nullopt).
template <class Work, class... Args>
auto Guarded(std::string_view format, Work&& work, const Args&... args) -> decltype(work()) {
  try {
    return work();
  } catch (const std::exception& error) {
    engine::LogError(fmt::format(fmt::runtime(format), args..., error.what()));
    return {};
  }
}

// Inside guarded work an engine failure is raised like every other file-system failure, so the
// operation logs it with its own text.
using engine::ThrowIfFailed;
using engine::ValueOrThrow;

// The file system would cut such a path short at its NUL and act on another file.
void CheckUsable(const std::string& path) { ThrowIfFailed(engine::CheckUsablePath(path)); }

class FileDescriptor {
 public:
  FileDescriptor(const fs::path& path, int flags)
      : path_(path), fd_(::open(path.c_str(), flags, 0666)) {
    if (fd_ < 0) ThrowLastError("cannot open file", path);
  }
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  // Closing reports the last write errors of some file systems, so a write checks it.
  void Close() {
    int result = ::close(std::exchange(fd_, -1));
    if (result != 0) ThrowLastError("cannot close file", path_);
  }

 private:
  fs::path path_;
  int fd_;
};

void WriteAll(FileDescriptor& file, std::string_view bytes, const fs::path& path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(file.Get(), bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) ThrowLastError("cannot write file", path);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

// Reads into `buffer`; 0 at the end of the file.
std::size_t ReadSome(FileDescriptor& file, std::span<char> buffer, const fs::path& path) {
  while (true) {
    ssize_t count = ::read(file.Get(), buffer.data(), buffer.size());
    if (count >= 0) return static_cast<std::size_t>(count);
    if (errno != EINTR) ThrowLastError("cannot read file", path);
  }
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  FileDescriptor file(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC);
  WriteAll(file, bytes, path);
  file.Close();
}

// Never through a symlink: changing a link's target is not what the caller asked for.
void ClearAttributes(const fs::path& path) {
  constexpr fs::perms kNormal = fs::perms::owner_read | fs::perms::owner_write;
  fs::file_status status = fs::symlink_status(path);
  if (!fs::is_regular_file(status) || (status.permissions() & kNormal) == kNormal) return;
  fs::permissions(path, kNormal, fs::perm_options::add);
}

// Streamed in pieces, so a large file never sits in memory whole; the destination is replaced
// only once the copy is complete, with the source's permissions.
void CopyReplacing(const fs::path& from, const fs::path& to) {
  FileDescriptor in(from, O_RDONLY | O_CLOEXEC);
  engine::ReplacingFile out = ValueOrThrow(engine::ReplacingFile::Begin(to));
  std::array<char, 16384> buffer;
  while (std::size_t count = ReadSome(in, buffer, from)) {
    ThrowIfFailed(out.Append(std::string_view(buffer.data(), count)));
  }
  fs::permissions(out.TemporaryPath(), fs::status(from).permissions());
  ThrowIfFailed(out.Commit());
}

// A rename cannot cross file systems; then the source is copied over and removed.
void Move(const fs::path& from, const fs::path& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error == std::errc::cross_device_link) {
    CopyReplacing(from, to);
    fs::remove(from);
  } else if (error) {
    throw fs::filesystem_error("cannot move file", from, to, error);
  }
}

bool WildcardMatch(std::string_view name, std::string_view pattern) {
  std::size_t n = 0, p = 0;
  std::size_t star = std::string_view::npos, resume = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++n;
      ++p;
    } else if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = n;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      n = ++resume;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// "*.*" is the platform's "every file": names without a point match it too.
bool NameMatches(std::string_view name, std::string_view reg) {
  return reg == "*.*" || WildcardMatch(name, reg);
}

// A symlink to a directory counts as a directory, and the walk does not enter it.
std::vector<fs::path> ListFiles(const fs::path& folder, const std::string& reg) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_directory() && NameMatches(entry.path().filename().string(), reg)) {
      files.push_back(entry.path());
    }
  }
  return files;
}

std::string TrimTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    lines.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    bool crlf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
    text.remove_prefix(end + (crlf ? 2 : 1));
  }
  return lines;
}

bool WriteGuarded(std::string_view format, const std::string& outFile, std::string_view bytes) {
  if (outFile.empty()) return false;
  return Guarded(
      format,
      [&] {
        CheckUsable(outFile);
        FileHelper::CheckFileDir(outFile);
        ClearAttributes(outFile);
        WriteFile(outFile, bytes);
        return true;
      },
      outFile);
}

template <class Decode>
auto ReadGuarded(std::string_view format, const std::string& inFile, Decode&& decode)
    -> std::optional<decltype(decode(std::string()))> {
  if (inFile.empty()) return std::nullopt;
  return Guarded(
      format,
      [&]() -> std::optional<decltype(decode(std::string()))> {
        CheckUsable(inFile);
        if (!FileHelper::FileExists(inFile)) return std::nullopt;
        ClearAttributes(inFile);
        return decode(ValueOrThrow(engine::ReadWholeFile(inFile)));
      },
      inFile);
}

}  // namespace

bool FileHelper::FileExists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && engine::CheckUsablePath(path) && fs::is_regular_file(path, ignored);
}

bool FileHelper::DirExists(const std::string& path) {
  std::error_code ignored;
  return !path.empty() && engine::CheckUsablePath(path) && fs::is_directory(path, ignored);
}

std::optional<std::string> FileHelper::GetFileNameFromUrl(const std::string& url) {
  std::size_t slash = url.rfind('/');
  std::size_t point = url.rfind('.');
  if (slash == std::string::npos || point == std::string::npos || point < slash) {
    return std::nullopt;
  }
  return url.substr(slash, point - slash);
}

bool FileHelper::CheckFileDir(const std::string& filePath) {
  if (filePath.empty()) return false;
  CheckUsable(filePath);
  fs::path folder = fs::path(filePath).parent_path();
  if (!folder.empty() && !fs::is_directory(folder)) fs::create_directories(folder);
  return true;
}

bool FileHelper::SafeWriteAllBytes(const std::string& outFile,
                                   const std::vector<std::uint8_t>& outBytes) {
  std::string_view bytes(reinterpret_cast<const char*>(outBytes.data()), outBytes.size());
  return WriteGuarded("SafeWriteAllBytes failed! path = {0} with err = {1}", outFile, bytes);
}

bool FileHelper::SafeWriteAllLines(const std::string& outFile,
                                   const std::vector<std::string>& outLines) {
  std::string text;
  for (const std::string& line : outLines) text += line + '\n';
  return WriteGuarded("SafeWriteAllLines failed! path = {0} with err = {1}", outFile, text);
}

bool FileHelper::SafeWriteAllText(const std::string& outFile, const std::string& text) {
  if (outFile.empty()) return false;
  if (WriteGuarded("SafeWriteAllText failed! path = {0} with err = {1}", outFile, text)) {
    return true;
  }
  // A refused path was never written, so there is nothing to remove.
  if (engine::CheckUsablePath(outFile)) SafeDeleteFile(outFile);
  return false;
}

std::optional<std::vector<std::uint8_t>> FileHelper::SafeReadAllBytes(const std::string& inFile) {
  return ReadGuarded("SafeReadAllBytes failed! path = {0} with err = {1}", inFile,
                     [](const std::string& bytes) {
                       return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
                     });
}

std::optional<std::vector<std::string>> FileHelper::SafeReadAllLines(const std::string& inFile) {
  return ReadGuarded("SafeReadAllLines failed! path = {0} with err = {1}", inFile,
                     [](const std::string& bytes) { return SplitLines(DecodeText(bytes)); });
}

std::optional<std::string> FileHelper::SafeReadAllText(const std::string& inFile) {
  return ReadGuarded("SafeReadAllText failed! path = {0} with err = {1}", inFile,
                     [](const std::string& bytes) { return DecodeText(bytes); });
}

std::optional<std::string> FileHelper::SafeReadAllBase64(const std::string& inFile) {
  std::optional<std::vector<std::uint8_t>> bytes = SafeReadAllBytes(inFile);
  if (!bytes) return std::nullopt;
  return Base64Encode(*bytes);
}

bool FileHelper::SafeClearDir(const std::string& folderPath) {
  if (folderPath.empty()) return false;
  return Guarded(
      "SafeClearDir failed! path = {0} with err = {1}",
      [&] {
        CheckUsable(folderPath);
        if (DirExists(folderPath)) DeleteDirectory(folderPath);
        fs::create_directories(folderPath);
        return true;
      },
      folderPath);
}

bool FileHelper::SafeDeleteDir(const std::string& folderPath) {
  if (folderPath.empty()) return false;
  return Guarded(
      "SafeDeleteDir failed! path = {0} with err: {1}",
      [&] {
        CheckUsable(folderPath);
        if (DirExists(folderPath)) DeleteDirectory(folderPath);
        return true;
      },
      folderPath);
}

bool FileHelper::SafeDeleteFiles(const std::string& folderPath, const std::string& reg) {
  if (folderPath.empty()) return false;
  return Guarded(
      "SafeDeleteFiles failed! path = {0} with err: {1}",
      [&] {
        CheckUsable(folderPath);
        if (!DirExists(folderPath)) return false;
        for (const fs::path& file : ListFiles(folderPath, reg)) SafeDeleteFile(file.string());
        return true;
      },
      folderPath);
}

bool FileHelper::SafeDeleteFile(const std::string& filePath) {
  if (filePath.empty()) return false;
  return Guarded(
      "SafeDeleteFile failed! path = {0} with err: {1}",
      [&] {
        CheckUsable(filePath);
        if (FileExists(filePath)) {
          ClearAttributes(filePath);
          fs::remove(filePath);
        }
        return true;
      },
      filePath);
}

bool FileHelper::SafeRenameFile(const std::string& sourceFileName,
                                const std::string& destFileName) {
  if (sourceFileName.empty()) return false;
  return Guarded(
      "SafeRenameFile failed! path = {0} with err: {1}",
      [&] {
        CheckUsable(sourceFileName);
        CheckUsable(destFileName);
        if (FileExists(sourceFileName)) {
          ClearAttributes(sourceFileName);
          Move(sourceFileName, destFileName);
        }
        return true;
      },
      sourceFileName);
}

bool FileHelper::SafeCopyFile(const std::string& fromFile, const std::string& toFile) {
  if (fromFile.empty()) return false;
  return Guarded(
      "SafeCopyFile failed! formFile = {0}, toFile = {1}, with err = {2}",
      [&] {
        CheckUsable(fromFile);
        if (!FileExists(fromFile)) return false;
        CheckUsable(toFile);
        CheckFileDir(toFile);
        CopyReplacing(fromFile, toFile);
        return true;
      },
      fromFile, toFile);
}

bool FileHelper::SafeCopyDir(const std::string& fromDir, const std::string& toDir,
                             const std::string& reg) {
  if (fromDir.empty()) return false;
  return Guarded(
      "SafeCopyDir failed! fromDir = {0}, toDir = {1}, with err = {2}",
      [&] {
        CheckUsable(fromDir);
        if (!DirExists(fromDir)) return false;
        CheckUsable(toDir);
        fs::path from = TrimTrailingSlashes(fromDir);
        fs::path to = TrimTrailingSlashes(toDir);
        for (const fs::path& file : ListFiles(from, reg)) {
          SafeCopyFile(file.string(), (to / file.lexically_relative(from)).string());
        }
        return true;
      },
      fromDir, toDir);
}

std::int64_t FileHelper::GetFilesCount(const std::string& path) {
  std::int64_t count = 0;
  try {
    CheckUsable(path);
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(path)) {
      if (!entry.is_directory()) ++count;
    }
  } catch (const std::exception& error) {
    engine::LogError(error.what());
  }
  return count;
}

// Files first, then subdirectories, then the folder itself. A symlink is removed as a link.
void FileHelper::DeleteDirectory(const fs::path& folder) {
  if (fs::is_symlink(folder)) {
    fs::remove(folder);
    return;
  }
  std::vector<fs::path> files, subfolders;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
    (entry.is_directory() ? subfolders : files).push_back(entry.path());
  }
  for (const fs::path& file : files) {
    ClearAttributes(file);
    fs::remove(file);
  }
  for (const fs::path& subfolder : subfolders) DeleteDirectory(subfolder);
  fs::remove(folder);
}

}  // namespace Common::Utils
