#include "engine/core/file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <mutex>
#include <set>
#include <utility>

namespace engine {

namespace fs = std::filesystem;

namespace {

Error SystemFailure(std::string_view what, const fs::path& path, int error = errno) {
  std::error_code code(error, std::generic_category());
  return Failure(std::string(what) + ": " + code.message() + " [" + path.string() + "]", code);
}

// Temporaries this process has open, so that cleaning up after dead writers never takes the file
// of a live one (another thread may be replacing the same target).
class OpenTemporaries {
 public:
  static OpenTemporaries& Get() {
    static OpenTemporaries instance;
    return instance;
  }
  void Add(const fs::path& path) {
    std::lock_guard lock(mutex_);
    paths_.insert(path.string());
  }
  void Remove(const fs::path& path) {
    std::lock_guard lock(mutex_);
    paths_.erase(path.string());
  }
  bool Contains(const fs::path& path) {
    std::lock_guard lock(mutex_);
    return paths_.count(path.string()) != 0;
  }

 private:
  std::mutex mutex_;
  std::set<std::string> paths_;
};

std::string TemporaryPrefix(const fs::path& target) { return target.filename().string() + "."; }

// The writer's process id when `name` is a temporary of the target with `prefix`, else 0.
pid_t TemporaryOwner(std::string_view name, std::string_view prefix) {
  constexpr std::string_view kSuffix = ".tmp";
  constexpr std::size_t kUniqueLength = 7;  // "-XXXXXX"
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return 0;
  std::string_view middle = name.substr(prefix.size());
  middle.remove_suffix(kSuffix.size());
  if (middle.size() <= kUniqueLength || middle[middle.size() - kUniqueLength] != '-') return 0;
  std::string_view digits = middle.substr(0, middle.size() - kUniqueLength);
  pid_t pid = 0;
  auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
  if (error != std::errc() || end != digits.data() + digits.size() || pid <= 0) return 0;
  return pid;
}

bool WriterIsGone(pid_t owner, const fs::path& temporary) {
  if (owner == ::getpid()) return !OpenTemporaries::Get().Contains(temporary);
  return ::kill(owner, 0) != 0 && errno == ESRCH;
}

void RemoveStaleTemporaries(const fs::path& target) {
  std::string prefix = TemporaryPrefix(target);
  std::error_code error;
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    const fs::path& candidate = it->path();
    pid_t owner = TemporaryOwner(candidate.filename().string(), prefix);
    std::error_code ignored;
    if (owner != 0 && WriterIsGone(owner, candidate)) fs::remove(candidate, ignored);
  }
}

// The process's file-creation mask, read without changing it (umask() itself would, for a moment,
// for every thread).
mode_t CreationMask() {
  static const mode_t mask = [] {
    Expected<std::string> status = ReadWholeFile("/proc/self/status");
    std::size_t at = status ? status->find("Umask:") : std::string::npos;
    if (at == std::string::npos) return mode_t{022};
    unsigned value = 022;
    const char* digits = status->data() + at + 6;
    while (*digits == ' ' || *digits == '\t') ++digits;
    std::from_chars(digits, status->data() + status->size(), value, 8);
    return static_cast<mode_t>(value);
  }();
  return mask;
}

// A replacement keeps the old file's permissions; a new file gets those of a plain creation.
void SetPermissions(int fd, const fs::path& target) {
  struct stat old {};
  mode_t mode =
      ::stat(target.c_str(), &old) == 0 ? (old.st_mode & 07777) : (0666 & ~CreationMask());
  ::fchmod(fd, mode);
}

Status FlushFolder(const fs::path& target) {
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return SystemFailure("cannot open folder", folder);
  int result = ::fsync(fd);
  int error = errno;
  ::close(fd);
  if (result != 0 && error != EINVAL) return SystemFailure("cannot flush folder", folder, error);
  return {};
}

// The size of a regular file; 0 for anything that reports none.
std::size_t ReportedSize(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0) return 0;
  return static_cast<std::size_t>(info.st_size);
}

}  // namespace

Status CheckUsablePath(const fs::path& path) {
  if (path.native().find('\0') != std::string::npos) {
    return Failure("path holds a NUL character [" + path.string() + "]",
                   std::make_error_code(std::errc::invalid_argument));
  }
  if (path.empty()) {
    return Failure("path is empty", std::make_error_code(std::errc::no_such_file_or_directory));
  }
  return {};
}

Expected<std::string> ReadWholeFile(const fs::path& path) {
  if (Status usable = CheckUsablePath(path); !usable) return usable.error();
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return SystemFailure("cannot open file", path);
  // Read into place up to the size the file reports; what comes after (a file that grew
  // meanwhile, or one that reports no size, as a pipe or a /proc file) is appended as it comes.
  std::string bytes(ReportedSize(fd), '\0');
  std::size_t filled = 0;
  std::array<char, 65536> buffer;
  while (true) {
    const bool inPlace = filled < bytes.size();
    char* into = inPlace ? bytes.data() + filled : buffer.data();
    ssize_t count = ::read(fd, into, inPlace ? bytes.size() - filled : buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) {
      Error failure = SystemFailure("cannot read file", path);
      ::close(fd);
      return failure;
    }
    if (count == 0) break;
    if (!inPlace) bytes.append(buffer.data(), static_cast<std::size_t>(count));
    filled += static_cast<std::size_t>(count);
  }
  ::close(fd);
  bytes.resize(filled);
  return bytes;
}

Status WriteFileReplacing(const fs::path& target, std::string_view bytes) {
  Expected<ReplacingFile> file = ReplacingFile::Begin(target);
  if (!file) return file.error();
  if (Status written = file->Append(bytes); !written) return written;
  return file->Commit();
}

Expected<ReplacingFile> ReplacingFile::Begin(const fs::path& target) {
  if (Status usable = CheckUsablePath(target); !usable) return usable.error();
  if (target.filename().empty()) return Failure("not a file path [" + target.string() + "]");
  std::string name = target.string() + "." + std::to_string(::getpid()) + "-XXXXXX.tmp";
  constexpr int kSuffixLength = 4;  // ".tmp"
  int fd = ::mkostemps(name.data(), kSuffixLength, O_CLOEXEC);
  if (fd < 0) return SystemFailure("cannot create temporary file", target);
  OpenTemporaries::Get().Add(name);
  SetPermissions(fd, target);
  return ReplacingFile(target, name, fd);
}

ReplacingFile::ReplacingFile(fs::path target, fs::path temporary, int fd)
    : target_(std::move(target)), temporary_(std::move(temporary)), fd_(fd) {}

ReplacingFile::ReplacingFile(ReplacingFile&& other) noexcept
    : target_(std::move(other.target_)),
      temporary_(std::exchange(other.temporary_, {})),
      fd_(std::exchange(other.fd_, -1)) {}

ReplacingFile& ReplacingFile::operator=(ReplacingFile&& other) noexcept {
  if (this != &other) {
    Abandon();
    target_ = std::move(other.target_);
    temporary_ = std::exchange(other.temporary_, {});
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

ReplacingFile::~ReplacingFile() { Abandon(); }

Status ReplacingFile::Append(std::string_view bytes) {
  if (fd_ < 0) return Failure("file already finished [" + target_.string() + "]");
  while (!bytes.empty()) {
    ssize_t written = ::write(fd_, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return SystemFailure("cannot write file", temporary_);
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

Status ReplacingFile::Append(std::span<const std::uint8_t> bytes) {
  return Append(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

Status ReplacingFile::Flush() {
  if (fd_ < 0) return Failure("file already finished [" + target_.string() + "]");
  if (::fsync(fd_) != 0) return SystemFailure("cannot flush file", temporary_);
  return {};
}

Status ReplacingFile::Commit() {
  if (fd_ < 0) return Failure("file already finished [" + target_.string() + "]");
  Status result;
  if (::fsync(fd_) != 0) result = SystemFailure("cannot flush file", temporary_);
  // Closing reports the last write errors of some file systems.
  if (::close(std::exchange(fd_, -1)) != 0 && result) {
    result = SystemFailure("cannot close file", temporary_);
  }
  if (!result) {
    Abandon();
    return result;
  }
  if (Status placed = PlaceTemporary(); !placed) return placed;
  return FlushFolder(target_);
}

Expected<UnflushedFile> ReplacingFile::CommitUnflushed() {
  if (fd_ < 0) return Failure("file already finished [" + target_.string() + "]");
  UnflushedFile file(target_, std::exchange(fd_, -1));
  if (Status placed = PlaceTemporary(); !placed) return placed.error();
  return file;
}

Status ReplacingFile::PlaceTemporary() {
  if (::rename(temporary_.c_str(), target_.c_str()) != 0) {
    Error failure = SystemFailure("cannot replace file", target_);
    Abandon();
    return failure;
  }
  OpenTemporaries::Get().Remove(std::exchange(temporary_, {}));
  RemoveStaleTemporaries(target_);
  return {};
}

void ReplacingFile::Abandon() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  if (temporary_.empty()) return;
  ::unlink(temporary_.c_str());
  OpenTemporaries::Get().Remove(std::exchange(temporary_, {}));
}

UnflushedFile::UnflushedFile(fs::path path, int fd) : path_(std::move(path)), fd_(fd) {}

UnflushedFile::UnflushedFile(UnflushedFile&& other) noexcept
    : path_(std::move(other.path_)), fd_(std::exchange(other.fd_, -1)) {}

UnflushedFile& UnflushedFile::operator=(UnflushedFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    path_ = std::move(other.path_);
    fd_ = std::exchange(other.fd_, -1);
  }
  return *this;
}

UnflushedFile::~UnflushedFile() {
  if (fd_ >= 0) ::close(fd_);
}

Status UnflushedFile::Flush() {
  if (fd_ < 0) return Failure("file already closed [" + path_.string() + "]");
  if (::fsync(fd_) != 0) return SystemFailure("cannot flush file", path_);
  return FlushFolder(path_);
}

}  // namespace engine
