/*
 * Persists transfers on a small pool of threads fed from one queue. Add queues a transfer and
 * starts or wakes a worker, Run takes them in order of arrival, and Stop joins the workers and
 * hands back what is left. mutex_ guards the queue, idle_, stopping_ and threads_.
 */
#include "engine/web/persist_workers.h"

#include <utility>

#include "engine/web/curl_transfer.h"

namespace engine {

namespace {

// As many as a batch of downloads runs at once; more flushes at a time gain nothing on a disk.
constexpr std::size_t kMaxThreads = 5;

}  // namespace

PersistWorkers::PersistWorkers(Persisted persisted) : persisted_(std::move(persisted)) {}

PersistWorkers::~PersistWorkers() { Stop(); }

void PersistWorkers::Add(std::shared_ptr<CurlTransfer> transfer) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(transfer));
    // A new thread needs no wake-up, because it checks the queue before it sleeps.
    if (idle_ == 0 && threads_.size() < kMaxThreads) {
      threads_.emplace_back([this] { Run(); });
      return;
    }
  }
  wake_.notify_one();
}

std::vector<std::shared_ptr<CurlTransfer>> PersistWorkers::Stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    // Taken out under the lock but joined without it, since a worker needs mutex_ to see stopping_
    // and leave.
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<CurlTransfer>> left(std::make_move_iterator(waiting_.begin()),
                                                  std::make_move_iterator(waiting_.end()));
  waiting_.clear();
  return left;
}

void PersistWorkers::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    // Checked before the queue, so transfers still waiting are left for Stop to return.
    if (stopping_) return;
    std::shared_ptr<CurlTransfer> transfer = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    transfer->Persist();
    persisted_(std::move(transfer));
    lock.lock();
  }
}

}  // namespace engine
