#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <utility>

#include "engine/core/expected.h"
#include "engine/core/file_io.h"
#include "engine/core/worker_threads.h"

namespace engine {

// Files put in place without waiting for the disk (UnflushedFile), flushed by a few worker threads
// soon after, so nobody waits for the disk per file. Whoever is about to record that such files
// are there (a record listing them) waits for their flushes first, so that no crash leaves a
// record listing a file that is not on the disk. One per World (a service); used on one thread.
class FileFlushes {
 public:
  using Flush = std::function<Status(UnflushedFile& file)>;

  FileFlushes();
  // Stops the workers; files not flushed by then are closed unflushed.
  ~FileFlushes();
  FileFlushes(const FileFlushes&) = delete;
  FileFlushes& operator=(const FileFlushes&) = delete;

  // How each file is flushed: UnflushedFile::Flush, unless set otherwise (a wrapper around it that
  // is slow or fails, to see what waits for it).
  void SetFlush(Flush flush);
  void Add(UnflushedFile file);
  // Flushes the file here and now, the same way (before it replaces a file a record may list).
  Status FlushNow(UnflushedFile& file);
  // Blocks until every file added before this call is flushed. Once a flush has failed, the disk
  // cannot be trusted with a record of it, so from then on every wait gives that failure.
  Status WaitUntilFlushed();

 private:
  void FlushNext();

  std::mutex mutex_;
  std::condition_variable ended_;  // a flush ended
  Flush flush_;
  std::deque<std::pair<std::uint64_t, UnflushedFile>> waiting_;
  std::set<std::uint64_t> unflushed_;  // added, flush not yet ended
  std::uint64_t added_ = 0;
  std::optional<Error> failure_;
  WorkerThreads workers_;
};

}  // namespace engine
