#pragma once

#include <condition_variable>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/worker_threads.h"
#include "engine/core/world.h"
#include "engine/web/web_request.h"

namespace engine {

class CurlTransfer;

// The World's web transport: one libcurl multi handle driven by a network thread of its own,
// which sleeps in libcurl until a socket is ready or a request is added or aborted, so transfers
// go on between frames; a downloaded body is persisted (put in place, flushed) on a worker thread,
// so the network thread goes on meanwhile. Everything callers see stays on the main thread: a
// request's state (bytes, progress, headers) is brought over once a frame at FramePhase::WebPump,
// and requests finish only inside that pump or inside WaitUntilDone (or at once when aborted), so a
// routine waiting on one goes on in the same frame, after Update. Only http, https and file
// addresses are fetched; redirects are followed to http and https only, and TLS peers and host
// names are always verified. Transfers still running when the World goes are removed, their
// requests left aborted without callbacks.
class WebClient {
 public:
  explicit WebClient(World& world);
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  // Starts the request's transfer (WebRequest::Send comes here). Throws std::logic_error for a
  // request sent before, or one made done without sending (WebRequest::Refused). A request that
  // cannot start (a refused scheme, a download handler that cannot begin) fails in the next pump
  // without a transfer.
  void Start(const std::shared_ptr<WebRequest>& request);

  // Blocks until the request is done, sending it first when it was neither sent nor done; other
  // requests keep going meanwhile and may finish too. For the rare caller that must have a small
  // text within one call.
  WebRequestResult WaitUntilDone(const std::shared_ptr<WebRequest>& request);

  // Transfers in flight.
  std::size_t ActiveCount() const { return transfers_.size(); }

 private:
  friend class WebRequest;

  struct Refusal {
    std::shared_ptr<WebRequest> request;
    WebRequestResult result;
    std::string error;
  };
  // What the two threads hand each other, under mutex_.
  struct Exchange {
    std::vector<std::shared_ptr<CurlTransfer>> added;    // for the network thread to run
    std::vector<std::shared_ptr<CurlTransfer>> aborted;  // for it to stop running
    // Taken off libcurl by the network thread (and persisted, when ended whole), or stopped after
    // an abort. The main thread lets go of them, so a request and its handlers are never
    // destroyed off the main thread.
    std::vector<std::shared_ptr<CurlTransfer>> released;
    bool stopping = false;
  };

  void Pump();
  void FinishRefused();
  void Complete(const std::shared_ptr<WebRequest>& request);
  void Abort(WebRequest& request);

  // The network thread.
  void Run();
  void TakeOn(std::map<void*, std::shared_ptr<CurlTransfer>>& running,
              std::vector<std::shared_ptr<CurlTransfer>>& released);
  void Release(std::vector<std::shared_ptr<CurlTransfer>> released);
  void Persist(std::shared_ptr<CurlTransfer> transfer);

  World& world_;
  void* multi_;  // CURLM, kept out of this header
  World::HookId hook_;
  // Main thread: transfers whose requests are not done yet, by easy handle.
  std::map<void*, std::shared_ptr<CurlTransfer>> transfers_;
  std::vector<Refusal> refused_;

  std::mutex mutex_;
  std::condition_variable released_;  // something was released
  Exchange exchange_;
  WorkerThreads persist_;  // persists the bodies of ended transfers
  std::thread thread_;
};

}  // namespace engine
