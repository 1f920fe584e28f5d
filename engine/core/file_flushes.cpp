#include "engine/core/file_flushes.h"

namespace engine {

namespace {

// Flushes of several files at once cost little more than one; more at a time gain nothing.
constexpr std::size_t kMaxWorkers = 5;

}  // namespace

FileFlushes::FileFlushes()
    : flush_([](UnflushedFile& file) { return file.Flush(); }), workers_(kMaxWorkers) {}

FileFlushes::~FileFlushes() { workers_.Stop(); }

void FileFlushes::SetFlush(Flush flush) {
  std::lock_guard lock(mutex_);
  flush_ = std::move(flush);
}

void FileFlushes::Add(UnflushedFile file) {
  {
    std::lock_guard lock(mutex_);
    const std::uint64_t number = ++added_;
    unflushed_.insert(number);
    waiting_.emplace_back(number, std::move(file));
  }
  workers_.Post([this] { FlushNext(); });
}

Status FileFlushes::FlushNow(UnflushedFile& file) {
  Flush flush;
  {
    std::lock_guard lock(mutex_);
    flush = flush_;
  }
  return flush(file);
}

Status FileFlushes::WaitUntilFlushed() {
  std::unique_lock lock(mutex_);
  const std::uint64_t last = added_;
  ended_.wait(lock, [&] { return unflushed_.empty() || *unflushed_.begin() > last; });
  if (failure_) return *failure_;
  return {};
}

void FileFlushes::FlushNext() {
  std::unique_lock lock(mutex_);
  auto [number, file] = std::move(waiting_.front());
  waiting_.pop_front();
  Flush flush = flush_;
  lock.unlock();
  Status flushed = flush(file);
  lock.lock();
  unflushed_.erase(number);
  if (!flushed && !failure_) failure_ = flushed.error();
  lock.unlock();
  ended_.notify_all();
}

}  // namespace engine
