#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/world.h"
#include "engine/web/web_request.h"

namespace engine {

class CurlTransfer;

// The World's web transport: one libcurl multi handle, pumped without blocking once a frame at
// FramePhase::WebPump on the main thread (no threads of its own). Requests finish only inside
// that pump or inside WaitUntilDone (or at once when aborted), so a routine waiting on one goes
// on in the same frame, after Update. Only http, https and file addresses are fetched; redirects
// are followed to http and https only, and TLS peers and host names are always verified. Transfers
// still running when the World goes are removed, their requests left aborted without callbacks.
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

  void Pump();
  void FinishRefused();
  void Complete(const std::shared_ptr<WebRequest>& request);
  void Abort(WebRequest& request);

  World& world_;
  void* multi_;  // CURLM, kept out of this header
  World::HookId hook_;
  std::map<void*, std::unique_ptr<CurlTransfer>> transfers_;  // by easy handle
  std::vector<Refusal> refused_;
};

}  // namespace engine
