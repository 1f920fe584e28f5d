#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/web/download_handler.h"

namespace engine {

// Writes the body straight to a file as it arrives, making missing parent folders first. A file
// that cannot be opened or written fails the request, also when the last buffered bytes cannot
// be written as it closes. With removeFileOnAbort, an aborted request deletes what it had
// written.
class FileDownloadHandler : public DownloadHandler {
 public:
  explicit FileDownloadHandler(std::filesystem::path path, bool removeFileOnAbort = false);

  const std::filesystem::path& Path() const { return path_; }

  bool Begin(std::string& error) override;
  bool Receive(std::span<const std::uint8_t> data, std::string& error) override;
  void Close(bool aborted) override;
  bool Finish(const DownloadContext& context, std::string& error) override;

 private:
  std::filesystem::path path_;
  bool removeFileOnAbort_;
  std::ofstream out_;
  bool closeFailed_ = false;
};

}  // namespace engine
