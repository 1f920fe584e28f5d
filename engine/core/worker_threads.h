#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

// A few threads for slow work that must not hold up the thread posting it (flushes to disk take
// milliseconds, and several at once cost little more than one). Threads are started as work comes,
// up to a fixed number; tasks begin in the order they were posted.
class WorkerThreads {
 public:
  explicit WorkerThreads(std::size_t maxThreads);
  ~WorkerThreads();
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  void Post(std::function<void()> task);
  // Lets each thread finish the task it runs, then ends them. Tasks not begun are destroyed here,
  // on the calling thread, so what they hold is let go of there.
  void Stop();

 private:
  void Run();

  const std::size_t maxThreads_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> waiting_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
