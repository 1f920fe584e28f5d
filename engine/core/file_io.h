#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "engine/core/expected.h"

namespace engine {

// The engine's one way to read and replace whole files. Nothing here throws: every failure is an
// Error naming the operation, the system's message and the path. A path holding a NUL character
// is refused before the file system sees it (the system would silently cut it short).

// A path that every file operation may be given, or the Error it is refused with.
Status CheckUsablePath(const std::filesystem::path& path);

// The whole file's bytes. A missing file is an Error whose IsNotFound() holds; a folder or an
// unreadable file is an Error too.
Expected<std::string> ReadWholeFile(const std::filesystem::path& path);

// Replaces `target` so that a crash at any moment leaves either the old file or the new one: the
// bytes go to a temporary file beside the target (a unique name "<name>.<pid>-XXXXXX.tmp"), which
// is flushed to the disk, renamed over the target, and the folder flushed after it. The folder
// must exist. A successful replacement also removes temporaries of the same target left behind
// by writers that died (another process's that is gone, or this process's that is not open).
Status WriteFileReplacing(const std::filesystem::path& target, std::string_view bytes);

// A file put in place (ReplacingFile::CommitUnflushed) whose bytes and name may not have reached
// the disk yet: until Flush has held, a crash may leave the name with missing bytes, or no name.
// Flush puts the bytes on the disk, then the folder the file lies in, so a rename within that
// folder before it is made durable too. Destroyed unflushed, it leaves that to the system.
class UnflushedFile {
 public:
  UnflushedFile(UnflushedFile&& other) noexcept;
  UnflushedFile& operator=(UnflushedFile&& other) noexcept;
  UnflushedFile(const UnflushedFile&) = delete;
  UnflushedFile& operator=(const UnflushedFile&) = delete;
  ~UnflushedFile();

  Status Flush();

 private:
  friend class ReplacingFile;
  UnflushedFile(std::filesystem::path path, int fd);

  std::filesystem::path path_;  // where it was put in place
  int fd_ = -1;
};

// The same replacement, written in pieces (a download as it arrives). Until Commit succeeds the
// target is untouched; a file destroyed or moved-from without a commit removes its temporary.
class ReplacingFile {
 public:
  static Expected<ReplacingFile> Begin(const std::filesystem::path& target);

  ReplacingFile(ReplacingFile&& other) noexcept;
  ReplacingFile& operator=(ReplacingFile&& other) noexcept;
  ReplacingFile(const ReplacingFile&) = delete;
  ReplacingFile& operator=(const ReplacingFile&) = delete;
  ~ReplacingFile();

  Status Append(std::string_view bytes);
  Status Append(std::span<const std::uint8_t> bytes);
  // Flushes what was written to the disk, so that a Commit soon after has little left to wait for.
  Status Flush();
  // Flushes, renames over the target and flushes the folder. The file is finished either way.
  Status Commit();
  // Renames over the target at once, without waiting for the disk; whoever records that the file
  // is there flushes it first. Only for a target that no record lists yet: until the flush, a
  // crash may leave it with missing bytes. The file is finished either way.
  Expected<UnflushedFile> CommitUnflushed();
  // Drops what was written; the target stays as it was.
  void Abandon();

  const std::filesystem::path& Target() const { return target_; }
  // The temporary file being written (empty once finished).
  const std::filesystem::path& TemporaryPath() const { return temporary_; }

 private:
  ReplacingFile(std::filesystem::path target, std::filesystem::path temporary, int fd);
  // Renames the temporary over the target; a failure abandons the file.
  Status PlaceTemporary();

  std::filesystem::path target_;
  std::filesystem::path temporary_;
  int fd_ = -1;
};

}  // namespace engine
