/*
 * Streams a request's body to disk through a writer thread and puts it in place of the target once
 * complete. Begin opens the replacement file and hands it to writer_, Receive queues pieces there,
 * Persist ends the writer and commits, and Finish only reports whether a commit succeeded. A set
 * writer_ means that a body is in progress, while placed_ means that it reached the target.
 */
#include "engine/web/file_download_handler.h"

#include <system_error>
#include <utility>

#include "engine/content/crc.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

Error NotBegun(const fs::path& path) {
  return Failure("Cannot write " + path.string() + ": the download has not begun");
}

}  // namespace

FileDownloadHandler::FileDownloadHandler(fs::path path, FileDownloadFlush flush)
    : path_(std::move(path)), flush_(flush) {}

std::optional<UnflushedFile> FileDownloadHandler::TakeUnflushed() {
  // Exchanged rather than moved out: a moved-from optional still holds a value, and a second call
  // has to return nothing.
  return std::exchange(unflushed_, std::nullopt);
}

Status FileDownloadHandler::Begin() {
  if (Status usable = CheckUsablePath(path_); !usable) return usable;
  std::error_code ignored;
  // A folder that cannot be made shows as the file that cannot be, below.
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ignored);
  // Refused before the transfer, which could only fail once the whole body is in.
  if (fs::is_directory(path_, ignored)) {
    return Failure("Cannot write " + path_.string() + ": it is a folder",
                   std::make_error_code(std::errc::is_a_directory));
  }
  writer_.reset();  // a writer of an earlier body keeps crc_ until it has ended
  Expected<ReplacingFile> file = ReplacingFile::Begin(path_);
  if (!file) return file.error();
  unflushed_.reset();
  crc_ = 0;
  // The callback extends crc_ piece by piece, so WrittenCrc covers the whole body only after
  // Persist has ended the writer.
  writer_ = std::make_unique<QueuedFileWriter>(
      std::move(*file),
      [this](std::span<const std::uint8_t> written) { crc_ = Crc32(crc_, written); });
  placed_ = false;
  return {};
}

Status FileDownloadHandler::Receive(std::span<const std::uint8_t> data) {
  if (!writer_) return NotBegun(path_);
  return writer_->Append(data);
}

Status FileDownloadHandler::Persist() {
  if (!writer_) return NotBegun(path_);
  // writer_ is emptied before the outcome is known, so a repeated Persist or a late Receive is
  // answered with NotBegun.
  Expected<ReplacingFile> file = std::exchange(writer_, nullptr)->Finish();
  if (!file) return file.error();
  Status committed;
  if (flush_ == FileDownloadFlush::ByCaller) {
    Expected<UnflushedFile> placed = file->CommitUnflushed();
    if (placed) {
      unflushed_.emplace(std::move(*placed));
    } else {
      committed = placed.error();
    }
  } else {
    committed = file->Commit();
  }
  placed_ = committed.has_value();
  return committed;
}

Status FileDownloadHandler::Finish(const DownloadContext&) {
  if (!placed_) return NotBegun(path_);
  return {};
}

void FileDownloadHandler::Abandon() {
  writer_.reset();
  unflushed_.reset();
}

}  // namespace engine
