#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <vector>

#include "engine/core/expected.h"
#include "engine/core/file_io.h"

namespace engine {

// Writes a ReplacingFile on a thread of its own, so that whoever hands it the bytes (a transfer
// reading the network) does not wait for the disk unless it runs far ahead of it. Bytes are
// written in the order they were given; `written` sees each piece on the writer's thread once it
// is in the file. The first failed write is kept: every later Append and Finish give it, and
// nothing after it is written. Used by one thread at a time.
class QueuedFileWriter {
 public:
  using Written = std::function<void(std::span<const std::uint8_t> bytes)>;

  // How far the bytes given may run ahead of those written before Append waits.
  static constexpr std::size_t kMaxQueuedBytes = 2 << 20;

  QueuedFileWriter(ReplacingFile file, Written written);
  // Drops what is not written yet; the file, unless Finish took it, goes with its temporary.
  ~QueuedFileWriter();
  QueuedFileWriter(const QueuedFileWriter&) = delete;
  QueuedFileWriter& operator=(const QueuedFileWriter&) = delete;

  // Copies the bytes for the writer; the first failed write, if one failed already.
  Status Append(std::span<const std::uint8_t> bytes);
  // Waits until everything given is written, then gives back the file, or the first failure (the
  // file then goes). Only once.
  Expected<ReplacingFile> Finish();

 private:
  void Run();
  // One piece into the file, then to `written`; a failure, whatever it was, as a Status.
  Status Write(std::span<const std::uint8_t> bytes);
  // Ends the thread once it has written what it must (all, or nothing more when dropping).
  void Stop(bool drop);

  std::optional<ReplacingFile> file_;  // the writer's own until the thread has ended
  Written written_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<std::vector<std::uint8_t>> queued_;
  std::size_t queuedBytes_ = 0;
  Status failure_;
  bool finishing_ = false;
  bool dropping_ = false;
  std::thread thread_;
};

}  // namespace engine
