#include "engine/core/worker_threads.h"

#include <utility>

namespace engine {

WorkerThreads::WorkerThreads(std::size_t maxThreads) : maxThreads_(maxThreads) {}

WorkerThreads::~WorkerThreads() { Stop(); }

void WorkerThreads::Post(std::function<void()> task) {
  {
    std::lock_guard lock(mutex_);
    waiting_.push_back(std::move(task));
    if (idle_ == 0 && threads_.size() < maxThreads_ && !stopping_) {
      threads_.emplace_back([this] { Run(); });
      return;
    }
  }
  wake_.notify_one();
}

void WorkerThreads::Stop() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    threads.swap(threads_);
  }
  wake_.notify_all();
  for (std::thread& thread : threads) thread.join();
  std::deque<std::function<void()>> left;
  {
    std::lock_guard lock(mutex_);
    left.swap(waiting_);
  }
}

void WorkerThreads::Run() {
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (stopping_) return;
    std::function<void()> task = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    task();
    task = nullptr;
    lock.lock();
  }
}

}  // namespace engine
