#include "engine/web/web_client.h"

#include <curl/curl.h>

#include <chrono>
#include <stdexcept>
#include <utility>

#include "engine/web/curl_transfer.h"

namespace engine {

namespace {

// How long the network thread sleeps in libcurl at most when nothing wakes it; libcurl's own
// timers (timeouts, retries) wake it sooner.
constexpr int kIdlePollMilliseconds = 1000;
// As many as a batch of downloads runs at once; more flushes at a time gain nothing on a disk.
constexpr std::size_t kPersistThreads = 5;
// How long WaitUntilDone waits for the network thread at most before it looks again.
constexpr std::chrono::milliseconds kWaitPoll(50);

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

void InitialiseLibcurlOnce() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) throw std::runtime_error("libcurl could not be initialised");
}

}  // namespace

WebClient::WebClient(World& world) : world_(world), persist_(kPersistThreads) {
  InitialiseLibcurlOnce();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl could not make a multi handle");
  thread_ = std::thread([this] { Run(); });
  hook_ = world_.AddFrameHook(World::FramePhase::WebPump, [this] { Pump(); });
}

WebClient::~WebClient() {
  world_.RemoveFrameHook(hook_);
  {
    std::lock_guard lock(mutex_);
    exchange_.stopping = true;
  }
  curl_multi_wakeup(Multi(multi_));
  thread_.join();
  // Those still waiting to be persisted are let go of here, on the main thread.
  persist_.Stop();
  // The World is going: nothing is left to call back into.
  for (auto& [easy, transfer] : transfers_) {
    transfer->Abort();
    transfer->Request()->TakeCompletions();
  }
  transfers_.clear();
  exchange_ = {};
  for (Refusal& refusal : refused_) {
    refusal.request->Finish(WebRequestResult::ConnectionError, "Request aborted");
    refusal.request->TakeCompletions();
  }
  curl_multi_cleanup(Multi(multi_));
}

void WebClient::Start(const std::shared_ptr<WebRequest>& request) {
  if (request->sent_) {
    throw std::logic_error("The request to " + request->Url() + " was sent already");
  }
  if (request->done_) {
    throw std::logic_error("The request to " + request->Url() + " was refused before sending");
  }
  request->sent_ = true;
  request->client_ = this;
  if (Status scheme = CurlTransfer::CheckScheme(request->Url()); !scheme) {
    refused_.push_back({request, WebRequestResult::ConnectionError, scheme.error().message});
    return;
  }
  auto transfer = std::make_shared<CurlTransfer>(request);
  if (Status begun = transfer->Begin(); !begun) {
    refused_.push_back({request, WebRequestResult::DataProcessingError, begun.error().message});
    return;
  }
  transfers_.emplace(transfer->Easy(), transfer);
  {
    std::lock_guard lock(mutex_);
    exchange_.added.push_back(std::move(transfer));
  }
  curl_multi_wakeup(Multi(multi_));
}

WebRequestResult WebClient::WaitUntilDone(const std::shared_ptr<WebRequest>& request) {
  if (!request->IsSent() && !request->IsDone()) Start(request);
  if (!request->IsDone() && request->client_ != this) {
    throw std::logic_error("The request to " + request->Url() + " runs on another WebClient");
  }
  while (!request->IsDone()) {
    if (refused_.empty()) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, kWaitPoll, [&] { return !exchange_.released.empty(); });
    }
    Pump();
  }
  return request->Result();
}

void WebClient::Pump() {
  FinishRefused();
  std::vector<std::shared_ptr<CurlTransfer>> released;
  {
    std::lock_guard lock(mutex_);
    released.swap(exchange_.released);
  }
  for (auto& [easy, transfer] : transfers_) transfer->Publish();
  std::vector<std::shared_ptr<CurlTransfer>> ended;
  for (std::shared_ptr<CurlTransfer>& transfer : released) {
    // One aborted meanwhile is no longer listed; it is only let go of.
    if (transfers_.erase(transfer->Easy()) > 0) ended.push_back(std::move(transfer));
  }
  // All are done before any callback runs, so a callback sees a consistent client.
  for (auto& transfer : ended) transfer->Conclude(world_);
  for (auto& transfer : ended) Complete(transfer->Request());
}

void WebClient::FinishRefused() {
  std::vector<Refusal> refused = std::exchange(refused_, {});
  for (Refusal& refusal : refused) refusal.request->Finish(refusal.result, refusal.error);
  for (Refusal& refusal : refused) Complete(refusal.request);
}

void WebClient::Complete(const std::shared_ptr<WebRequest>& request) {
  for (WebRequest::Completion& completion : request->TakeCompletions()) {
    world_.Guarded([&] { completion(*request); });
  }
}

void WebClient::Abort(WebRequest& request) {
  std::shared_ptr<WebRequest> held = request.shared_from_this();
  for (auto found = transfers_.begin(); found != transfers_.end(); ++found) {
    if (found->second->Request() != held) continue;
    std::shared_ptr<CurlTransfer> transfer = std::move(found->second);
    transfers_.erase(found);
    // From here on the network thread hands the handler nothing more.
    transfer->Abort();
    {
      std::lock_guard lock(mutex_);
      exchange_.aborted.push_back(std::move(transfer));
    }
    curl_multi_wakeup(Multi(multi_));
    Complete(held);
    return;
  }
  std::erase_if(refused_, [&](const Refusal& refusal) { return refusal.request == held; });
  held->Finish(WebRequestResult::ConnectionError, "Request aborted");
  Complete(held);
}

void WebClient::Run() {
  std::map<void*, std::shared_ptr<CurlTransfer>> running;  // in the multi handle, by easy handle
  for (;;) {
    std::vector<std::shared_ptr<CurlTransfer>> released;
    {
      std::lock_guard lock(mutex_);
      if (exchange_.stopping) break;
    }
    TakeOn(running, released);
    int stillRunning = 0;
    curl_multi_perform(Multi(multi_), &stillRunning);
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
      if (message->msg != CURLMSG_DONE) continue;
      auto found = running.find(message->easy_handle);
      if (found == running.end()) continue;
      const CURLcode code = message->data.result;  // the message goes with its handle
      curl_multi_remove_handle(Multi(multi_), message->easy_handle);
      if (found->second->End(code)) {
        Persist(std::move(found->second));
      } else {
        released.push_back(std::move(found->second));
      }
      running.erase(found);
    }
    Release(std::move(released));
    curl_multi_poll(Multi(multi_), nullptr, 0, kIdlePollMilliseconds, nullptr);
  }
  std::vector<std::shared_ptr<CurlTransfer>> released;
  for (auto& [easy, transfer] : running) {
    curl_multi_remove_handle(Multi(multi_), transfer->Easy());
    released.push_back(std::move(transfer));
  }
  Release(std::move(released));
}

void WebClient::TakeOn(std::map<void*, std::shared_ptr<CurlTransfer>>& running,
                       std::vector<std::shared_ptr<CurlTransfer>>& released) {
  std::vector<std::shared_ptr<CurlTransfer>> added;
  std::vector<std::shared_ptr<CurlTransfer>> aborted;
  {
    std::lock_guard lock(mutex_);
    added.swap(exchange_.added);
    aborted.swap(exchange_.aborted);
  }
  for (std::shared_ptr<CurlTransfer>& transfer : added) {
    curl_multi_add_handle(Multi(multi_), transfer->Easy());
    running.emplace(transfer->Easy(), std::move(transfer));
  }
  for (std::shared_ptr<CurlTransfer>& transfer : aborted) {
    // An abort may come after its transfer ended; then it was released already.
    if (running.erase(transfer->Easy()) > 0) {
      curl_multi_remove_handle(Multi(multi_), transfer->Easy());
    }
    released.push_back(std::move(transfer));
  }
}

void WebClient::Persist(std::shared_ptr<CurlTransfer> transfer) {
  // The task lets go of its transfer when it releases it, so it is never destroyed off the main
  // thread.
  persist_.Post([this, transfer = std::move(transfer)]() mutable {
    transfer->Persist();
    std::vector<std::shared_ptr<CurlTransfer>> persisted;
    persisted.push_back(std::move(transfer));
    Release(std::move(persisted));
  });
}

void WebClient::Release(std::vector<std::shared_ptr<CurlTransfer>> released) {
  if (released.empty()) return;
  {
    std::lock_guard lock(mutex_);
    for (auto& transfer : released) exchange_.released.push_back(std::move(transfer));
  }
  released_.notify_all();
}

}  // namespace engine
