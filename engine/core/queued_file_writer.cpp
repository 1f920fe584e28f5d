#include "engine/core/queued_file_writer.h"

#include <exception>
#include <stdexcept>
#include <string>
#include <utility>

namespace engine {

QueuedFileWriter::QueuedFileWriter(ReplacingFile file, Written written)
    : file_(std::move(file)), written_(std::move(written)), thread_([this] { Run(); }) {}

QueuedFileWriter::~QueuedFileWriter() { Stop(true); }

Status QueuedFileWriter::Append(std::span<const std::uint8_t> bytes) {
  std::unique_lock lock(mutex_);
  if (finishing_) throw std::logic_error("QueuedFileWriter::Append after Finish");
  changed_.wait(lock, [&] { return !failure_ || queuedBytes_ <= kMaxQueuedBytes; });
  if (!failure_) return failure_;
  if (bytes.empty()) return {};
  queued_.emplace_back(bytes.begin(), bytes.end());
  queuedBytes_ += bytes.size();
  lock.unlock();
  changed_.notify_all();
  return {};
}

Expected<ReplacingFile> QueuedFileWriter::Finish() {
  if (!thread_.joinable()) throw std::logic_error("QueuedFileWriter::Finish twice");
  Stop(false);
  if (!failure_) {
    file_.reset();
    return failure_.error();
  }
  return std::move(*std::exchange(file_, std::nullopt));
}

void QueuedFileWriter::Stop(bool drop) {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    finishing_ = true;
    dropping_ = drop;
  }
  changed_.notify_all();
  thread_.join();
}

Status QueuedFileWriter::Write(std::span<const std::uint8_t> bytes) {
  // Nothing may leave the writer's thread: a throw there would end the process.
  try {
    Status appended = file_->Append(bytes);
    if (appended && written_) written_(bytes);
    return appended;
  } catch (const std::exception& error) {
    return Failure(std::string("cannot write file: ") + error.what());
  }
}

void QueuedFileWriter::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [&] { return !queued_.empty() || finishing_; });
    if (dropping_ || !failure_ || queued_.empty()) return;
    std::vector<std::uint8_t> bytes = std::move(queued_.front());
    queued_.pop_front();
    lock.unlock();
    Status appended = Write(bytes);
    lock.lock();
    queuedBytes_ -= bytes.size();
    if (!appended) failure_ = std::move(appended);
    changed_.notify_all();
  }
}

}  // namespace engine
