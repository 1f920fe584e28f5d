#pragma once

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace engine {

class World;

// What a finished download may need: the World it arrived in and the address it came from.
struct DownloadContext {
  World& world;
  const std::string& url;
};

// Where a response body goes. The web layer calls Begin on the main thread before the transfer
// starts; on its network thread Receive for each piece of the body as it arrives; on a worker
// thread Persist once a body has arrived whole with a status below 400 (flushes of several
// downloads run at once there); and once a begun transfer has ended, on
// the main thread, exactly one of Finish, when the answer was a success (the transfer completed,
// the status is below 400 and Persist held), or Abandon, when it ended any other way (failed,
// aborted, or stopped by a failed Receive or Persist; after a Persist that held only when the
// request is aborted, or its World goes, before the pump that finishes it). No two calls overlap,
// and none comes after Abandon has begun. What Receive builds belongs to the transfer until the
// request is done: read it only then. A failure of Begin, Receive or Finish, or an exception out of
// one, ends the request as a data processing error with its message.
class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;

  virtual Status Begin() { return {}; }
  virtual Status Receive(std::span<const std::uint8_t> data) = 0;
  // Slow work on the whole body that needs nothing of the main thread (a flush to disk, putting a
  // file in place).
  virtual Status Persist() { return {}; }
  virtual Status Finish(const DownloadContext& /*context*/) { return {}; }
  virtual void Abandon() {}
};

// Keeps the body in memory. Text may be read while the body still arrives (a script watching a
// long answer), and gives what has come so far; Bytes and TakeBytes are for a request that is done.
class MemoryDownloadHandler : public DownloadHandler {
 public:
  Status Receive(std::span<const std::uint8_t> data) override;

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> TakeBytes();
  std::string Text() const;

 private:
  mutable std::mutex mutex_;  // Receive runs on the network thread
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
