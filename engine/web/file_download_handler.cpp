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
  Expected<ReplacingFile> file = ReplacingFile::Begin(path_);
  if (!file) return file.error();
  file_.emplace(std::move(*file));
  unflushed_.reset();
  crc_ = 0;
  placed_ = false;
  return {};
}

Status FileDownloadHandler::Receive(std::span<const std::uint8_t> data) {
  if (!file_) return NotBegun(path_);
  Status written = file_->Append(data);
  if (written) crc_ = Crc32(crc_, data);
  return written;
}

Status FileDownloadHandler::Persist() {
  if (!file_) return NotBegun(path_);
  Status committed;
  if (flush_ == FileDownloadFlush::ByCaller) {
    Expected<UnflushedFile> placed = file_->CommitUnflushed();
    if (placed) {
      unflushed_.emplace(std::move(*placed));
    } else {
      committed = placed.error();
    }
  } else {
    committed = file_->Commit();
  }
  file_.reset();
  placed_ = committed.has_value();
  return committed;
}

Status FileDownloadHandler::Finish(const DownloadContext&) {
  if (!placed_) return NotBegun(path_);
  return {};
}

void FileDownloadHandler::Abandon() {
  file_.reset();
  unflushed_.reset();
}

}  // namespace engine
