#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace engine {

class CurlTransfer;

// A few threads that let download handlers persist the bodies of ended transfers (a flush to
// disk takes milliseconds), so that neither the network thread nor one flush waits for another:
// flushes of several files at once cost little more than one. Threads are started as work comes,
// up to a fixed number. Each transfer, once persisted, goes to `persisted`, called on the worker.
class PersistWorkers {
 public:
  using Persisted = std::function<void(std::shared_ptr<CurlTransfer>)>;

  explicit PersistWorkers(Persisted persisted);
  ~PersistWorkers();
  PersistWorkers(const PersistWorkers&) = delete;
  PersistWorkers& operator=(const PersistWorkers&) = delete;

  void Add(std::shared_ptr<CurlTransfer> transfer);
  // Lets each thread finish the transfer it is persisting, then ends them; returns those that
  // were still waiting, for the caller to let go of.
  std::vector<std::shared_ptr<CurlTransfer>> Stop();

 private:
  void Run();

  Persisted persisted_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<CurlTransfer>> waiting_;
  std::size_t idle_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace engine
