#pragma once

#include <curl/curl.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <utility>

#include "engine/core/expected.h"
#include "engine/web/content_decoder.h"
#include "engine/web/web_request.h"

namespace engine {

class World;

// One request's libcurl easy handle and what libcurl reads from and writes to while it is in
// flight: the header list, the multipart body, the error buffer. Made, begun, published and
// concluded on the main thread; its callbacks run inside curl_multi_perform on the web client's
// network thread, hand the body to the download handler there and keep the headers and progress
// for Publish, which brings them into the request; a whole body is persisted on a worker. The
// request itself is only ever touched on the main thread. Its response headers are only ever those
// of a final answer: interim (1xx) answers and redirects that libcurl follows stay out of them, and
// a redirect that ends the transfer is published when it ends.
class CurlTransfer {
 public:
  // Whether libcurl may fetch the address: refused when it is malformed or of another scheme.
  static Status CheckScheme(const std::string& url);

  explicit CurlTransfer(std::shared_ptr<WebRequest> request);
  ~CurlTransfer();
  CurlTransfer(const CurlTransfer&) = delete;
  CurlTransfer& operator=(const CurlTransfer&) = delete;

  CURL* Easy() const { return easy_; }
  const std::shared_ptr<WebRequest>& Request() const { return request_; }

  // Lets the download handler begin; its failure when it cannot.
  Status Begin();
  // Network thread, once the transfer has left the multi handle: keeps libcurl's outcome. True
  // when a body arrived whole for the download handler to persist.
  bool End(CURLcode code);
  // Off the main thread, after End said so: lets the download handler persist the body.
  void Persist();
  // Brings the headers and progress received so far into the request.
  void Publish();
  // Finishes the request from the outcome given to End.
  void Conclude(World& world);
  // Finishes the request as aborted; the download handler is given nothing after this begins,
  // even while libcurl still runs the transfer.
  void Abort();

 private:
  static std::size_t OnBody(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t OnHeader(char* data, std::size_t size, std::size_t count, void* self);
  static int OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                        curl_off_t uploadTotal, curl_off_t uploaded);

  void SetTransferOptions();
  void SetMethodAndBody();
  void SetMultipartBody();
  void SetHeaders();
  void ReadHeaderLine(std::string line);
  void EndHeaderBlock();
  // The body as it arrives: decoded when the caller asked for an encoding, then handed to the
  // download handler. A failure (kept in bodyFailure_) stops the transfer.
  Status TakeBody(std::span<const std::uint8_t> data);
  Status Deliver(std::span<const std::uint8_t> data);
  // The result and error text of a transfer that libcurl ended; the download handler is
  // finished or abandoned by then.
  std::pair<WebRequestResult, std::string> Outcome(CURLcode code, World& world);
  // Network thread: the response headers so far are the ones Publish brings over.
  void PublishHeaders();
  // Before the handler is finished: the result and error text of the transfer itself.
  std::pair<WebRequestResult, std::string> TransferOutcome(CURLcode code) const;
  Status FinishHandler(World& world);
  void AbandonHandler();

  std::shared_ptr<WebRequest> request_;
  std::shared_ptr<DownloadHandler> download_;  // fixed at send time
  std::shared_ptr<UploadHandler> upload_;      // libcurl reads a raw body from it in place
  CURL* easy_ = nullptr;
  curl_slist* headers_ = nullptr;
  curl_mime* mime_ = nullptr;
  char errorBuffer_[CURL_ERROR_SIZE] = {};
  Status bodyFailure_;
  std::string statusLine_;
  bool rawBody_ = false;        // sent from the upload handler's bytes (or empty)
  bool decodingAsked_ = false;  // the caller sent an Accept-Encoding field
  bool bodyBegun_ = false;
  ContentDecoder decoder_;
  // The header block being read (from a status line to the empty line after it), and the last
  // redirect's block, kept back while libcurl follows it.
  HttpHeaders block_;
  HttpHeaders redirect_;
  bool inBlock_ = false;
  bool published_ = false;  // a final answer's block is the request's
  HttpHeaders response_;    // the request's response headers, as the network thread sees them
  CURLcode ended_ = CURLE_OK;
  Status persisted_;

  // What the network thread hands over for Publish.
  struct Handover {
    HttpHeaders headers;
    bool headersChanged = false;
    WebRequest::Progress downloaded;
    WebRequest::Progress uploaded;
  };
  std::mutex handoverMutex_;
  Handover handover_;
  // Held while the download handler is given a piece of the body, so an abort never meets one.
  std::mutex handlerMutex_;
  bool aborted_ = false;
};

}  // namespace engine
