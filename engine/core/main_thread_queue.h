#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work that other threads hand to the main thread; the World drains it at the start of a frame.
class MainThreadQueue {
 public:
  void Post(std::function<void()> work);

  // Runs everything posted so far, in posting order. Work posted while draining waits for the
  // next drain, so a task that re-posts itself cannot stall the frame.
  template <class Runner>
  void Drain(Runner&& run) {
    std::vector<std::function<void()>> batch;
    {
      std::lock_guard lock(mutex_);
      batch.swap(pending_);
    }
    for (auto& work : batch) run(work);
  }

  size_t Pending() const;

 private:
  mutable std::mutex mutex_;
  std::vector<std::function<void()>> pending_;
};

}  // namespace engine
