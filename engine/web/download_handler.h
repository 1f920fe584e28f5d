#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace engine {

class World;

// What a finished download may need: the World it arrived in and the address it came from.
struct DownloadContext {
  World& world;
  const std::string& url;
};

// The last segment of an address's path, without query or fragment.
std::string LastPathSegment(const std::string& url);

// Where a response body goes. The web layer calls, on the main thread: Begin before the
// transfer starts, Receive for each piece of the body as it arrives, Close once the transfer
// has ended (however it ended), then Finish when the answer was a success (the transfer
// completed and the status is below 400). A false return from Begin, Receive or Finish, with
// the reason in `error`, ends the request as a data processing error.
class DownloadHandler {
 public:
  virtual ~DownloadHandler() = default;

  virtual bool Begin(std::string& /*error*/) { return true; }
  virtual bool Receive(std::span<const std::uint8_t> data, std::string& error) = 0;
  virtual void Close(bool /*aborted*/) {}
  virtual bool Finish(const DownloadContext& /*context*/, std::string& /*error*/) { return true; }
};

// Keeps the body in memory.
class MemoryDownloadHandler : public DownloadHandler {
 public:
  bool Receive(std::span<const std::uint8_t> data, std::string& error) override;

  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }
  std::vector<std::uint8_t> TakeBytes() { return std::move(bytes_); }
  std::string Text() const { return std::string(bytes_.begin(), bytes_.end()); }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace engine
