#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/core/file_io.h"
#include "engine/core/queued_file_writer.h"
#include "engine/web/download_handler.h"

namespace engine {

// When a downloaded file reaches the disk: flushed before its request completes, or put in place
// unflushed for the caller to flush (FileFlushes) before it records that the file is there.
enum class FileDownloadFlush { BeforeCompletion, ByCaller };

// Writes the body as it arrives into a file beside the target, which replaces the target only
// once the whole body has arrived with a good answer (ReplacingFile); however else the request
// ends, the target stays as it was and what was written is removed. The replacement (with its
// flushes to disk, unless the caller flushes) is done in Persist, off the main thread; a request
// aborted between that and the pump that would have finished it leaves the new file in place.
// Missing parent folders are made first. A target that is a folder, or a file that cannot be made,
// written or put in place, fails the request. The body is written on a thread of the file's own
// (QueuedFileWriter), so the transfer goes on reading while the disk is slow; a failed write
// fails the request at the next piece or once the body is in (a request that failed otherwise
// meanwhile keeps that outcome). Its CRC-32 is kept as it is written, so a caller that checks the
// file need not read it back.
class FileDownloadHandler : public DownloadHandler {
 public:
  explicit FileDownloadHandler(std::filesystem::path path,
                               FileDownloadFlush flush = FileDownloadFlush::BeforeCompletion);

  const std::filesystem::path& Path() const { return path_; }
  // The zlib CRC-32 of the bytes written since Begin.
  std::uint32_t WrittenCrc() const { return crc_; }
  // With FileDownloadFlush::ByCaller, once the request has succeeded: the file put in place, for
  // the caller to flush; none before, after another outcome, or once taken.
  std::optional<UnflushedFile> TakeUnflushed();

  Status Begin() override;
  Status Receive(std::span<const std::uint8_t> data) override;
  // Puts the file in place of the target, flushed unless the caller flushes it.
  Status Persist() override;
  Status Finish(const DownloadContext& context) override;
  void Abandon() override;

 private:
  std::filesystem::path path_;
  FileDownloadFlush flush_;
  std::optional<UnflushedFile> unflushed_;
  std::uint32_t crc_ = 0;
  bool placed_ = false;  // Persist replaced the target
  // From Begin until the request has ended. Last, so that it goes first: its thread keeps crc_.
  std::unique_ptr<QueuedFileWriter> writer_;
};

}  // namespace engine
