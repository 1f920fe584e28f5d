#include "engine/web/file_download_handler.h"

namespace engine {

FileDownloadHandler::FileDownloadHandler(std::filesystem::path path, bool removeFileOnAbort)
    : path_(std::move(path)), removeFileOnAbort_(removeFileOnAbort) {}

bool FileDownloadHandler::Begin(std::string& error) {
  std::error_code ignored;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ignored);
  closeFailed_ = false;
  out_.open(path_, std::ios::binary | std::ios::trunc);
  if (!out_) {
    error = "Cannot open " + path_.string() + " for writing";
    return false;
  }
  return true;
}

bool FileDownloadHandler::Receive(std::span<const std::uint8_t> data, std::string& error) {
  out_.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
  if (!out_) {
    error = "Writing " + path_.string() + " failed";
    return false;
  }
  return true;
}

void FileDownloadHandler::Close(bool aborted) {
  // The stream's buffer reaches the file only now, so a full disk may first show here.
  const bool wasOpen = out_.is_open();
  out_.close();
  closeFailed_ = wasOpen && out_.fail();
  if (aborted && removeFileOnAbort_) {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }
}

bool FileDownloadHandler::Finish(const DownloadContext&, std::string& error) {
  if (!closeFailed_) return true;
  error = "Writing " + path_.string() + " failed";
  return false;
}

}  // namespace engine
