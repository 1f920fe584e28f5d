#include "engine/web/web_client.h"

#include <curl/curl.h>

#include <stdexcept>
#include <utility>

#include "engine/web/curl_transfer.h"

namespace engine {

namespace {

// How long WaitUntilDone sleeps in libcurl at most before it looks at the request again.
constexpr int kWaitPollMilliseconds = 50;

CURLM* Multi(void* multi) { return static_cast<CURLM*>(multi); }

void InitialiseLibcurlOnce() {
  static const CURLcode initialised = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (initialised != CURLE_OK) throw std::runtime_error("libcurl could not be initialised");
}

}  // namespace

WebClient::WebClient(World& world) : world_(world) {
  InitialiseLibcurlOnce();
  multi_ = curl_multi_init();
  if (!multi_) throw std::runtime_error("libcurl could not make a multi handle");
  hook_ = world_.AddFrameHook(World::FramePhase::WebPump, [this] { Pump(); });
}

WebClient::~WebClient() {
  world_.RemoveFrameHook(hook_);
  // The World is going: nothing is left to call back into.
  for (auto& [easy, transfer] : transfers_) {
    curl_multi_remove_handle(Multi(multi_), transfer->Easy());
    transfer->Abort();
    transfer->Request()->TakeCompletions();
  }
  transfers_.clear();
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
  auto transfer = std::make_unique<CurlTransfer>(request);
  if (Status begun = transfer->Begin(); !begun) {
    refused_.push_back({request, WebRequestResult::DataProcessingError, begun.error().message});
    return;
  }
  curl_multi_add_handle(Multi(multi_), transfer->Easy());
  transfers_.emplace(transfer->Easy(), std::move(transfer));
}

WebRequestResult WebClient::WaitUntilDone(const std::shared_ptr<WebRequest>& request) {
  if (!request->IsSent() && !request->IsDone()) Start(request);
  if (!request->IsDone() && request->client_ != this) {
    throw std::logic_error("The request to " + request->Url() + " runs on another WebClient");
  }
  while (!request->IsDone()) {
    if (refused_.empty()) {
      curl_multi_poll(Multi(multi_), nullptr, 0, kWaitPollMilliseconds, nullptr);
    }
    Pump();
  }
  return request->Result();
}

void WebClient::Pump() {
  FinishRefused();
  if (transfers_.empty()) return;
  int running = 0;
  curl_multi_perform(Multi(multi_), &running);
  std::vector<std::pair<std::unique_ptr<CurlTransfer>, CURLcode>> ended;
  int queued = 0;
  while (CURLMsg* message = curl_multi_info_read(Multi(multi_), &queued)) {
    if (message->msg != CURLMSG_DONE) continue;
    auto found = transfers_.find(message->easy_handle);
    if (found == transfers_.end()) continue;
    const CURLcode code = message->data.result;  // the message goes with its handle
    curl_multi_remove_handle(Multi(multi_), message->easy_handle);
    ended.emplace_back(std::move(found->second), code);
    transfers_.erase(found);
  }
  // All are done before any callback runs, so a callback sees a consistent client.
  for (auto& [transfer, code] : ended) transfer->Conclude(code, world_);
  for (auto& [transfer, code] : ended) Complete(transfer->Request());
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
    std::unique_ptr<CurlTransfer> transfer = std::move(found->second);
    transfers_.erase(found);
    curl_multi_remove_handle(Multi(multi_), transfer->Easy());
    transfer->Abort();
    Complete(held);
    return;
  }
  std::erase_if(refused_, [&](const Refusal& refusal) { return refusal.request == held; });
  held->Finish(WebRequestResult::ConnectionError, "Request aborted");
  Complete(held);
}

}  // namespace engine
