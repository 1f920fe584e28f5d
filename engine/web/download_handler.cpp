/*
 * Takes the lock around each append, move-out and copy of the body here, so Text called
 * mid-transfer copies whole pieces, never a half-done append.
 */
#include "engine/web/download_handler.h"

namespace engine {

Status MemoryDownloadHandler::Receive(std::span<const std::uint8_t> data) {
  std::lock_guard lock(mutex_);
  bytes_.insert(bytes_.end(), data.begin(), data.end());
  return {};
}

std::vector<std::uint8_t> MemoryDownloadHandler::TakeBytes() {
  std::lock_guard lock(mutex_);
  return std::move(bytes_);
}

std::string MemoryDownloadHandler::Text() const {
  std::lock_guard lock(mutex_);
  return std::string(bytes_.begin(), bytes_.end());
}

}  // namespace engine
