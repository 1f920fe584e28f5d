#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/routine.h"
#include "engine/web/download_handler.h"
#include "engine/web/http_headers.h"
#include "engine/web/upload_handler.h"

namespace engine {

class CurlTransfer;
class WebClient;

enum class WebRequestResult {
  InProgress,
  Success,
  ConnectionError,      // transport failures: resolve, connect, timeout, a body cut short, abort
  ProtocolError,        // the server answered with a status of 400 or above
  DataProcessingError,  // the download handler refused the body, or it could not be decoded
};

// One HTTP(S) or file request, sent once through the current World's WebClient and finished by
// its per-frame pump on the main thread. Held by std::shared_ptr: routines, callbacks and Lua
// keep it, and the WebClient keeps it while it is in flight. Set the headers, handlers and
// timeout before sending.
class WebRequest : public std::enable_shared_from_this<WebRequest> {
  struct Passkey {
    explicit Passkey() = default;
  };

 public:
  using Completion = std::function<void(WebRequest&)>;

  // Any method text is sent as it is; "HEAD" asks for no body.
  static std::shared_ptr<WebRequest> Create(std::string url, std::string method = "GET");
  // The answer's body goes to memory for all but Head.
  static std::shared_ptr<WebRequest> Get(std::string url);
  static std::shared_ptr<WebRequest> Post(std::string url, std::vector<MultipartSection> sections);
  static std::shared_ptr<WebRequest> Head(std::string url);
  static std::shared_ptr<WebRequest> Put(std::string url, std::vector<std::uint8_t> bytes,
                                         std::string contentType);
  // A request that is done without ever being sent: `result` (not Success) with `error`, for a
  // caller that finds its request unusable before sending but must still hand one over. It can
  // never be sent.
  static std::shared_ptr<WebRequest> Refused(std::string url, std::string method,
                                             WebRequestResult result, std::string error);
  static std::shared_ptr<WebRequest> WithBody(std::string url, std::string method,
                                              std::vector<std::uint8_t> bytes,
                                              std::string contentType);

  WebRequest(Passkey, std::string url, std::string method);

  const std::string& Url() const { return url_; }
  const std::string& Method() const { return method_; }

  // Headers go out exactly as given and in this order; the transport adds only what the wire
  // needs (Host, Content-Length, and the upload's Content-Type when none is given). Setting a name
  // again (in any case) replaces its value in place. A name that is empty or holds ':', or a name
  // or value with CR or LF, is refused: false, one error line in the log, and the header is not
  // sent. With an Accept-Encoding field the answer is decoded from gzip or deflate; one in
  // another coding, or whose stream is cut short or followed by other bytes, is a data
  // processing error.
  bool SetRequestHeader(const std::string& name, const std::string& value);
  const HttpHeaders& RequestHeaders() const { return requestHeaders_; }

  void SetUploadHandler(std::shared_ptr<UploadHandler> handler) { upload_ = std::move(handler); }
  const std::shared_ptr<UploadHandler>& GetUploadHandler() const { return upload_; }
  void SetDownloadHandler(std::shared_ptr<DownloadHandler> handler) {
    download_ = std::move(handler);
  }
  const std::shared_ptr<DownloadHandler>& GetDownloadHandler() const { return download_; }
  // The download handler as a T, or nullptr when it is none or another kind.
  template <class T>
  T* DownloadHandlerAs() const {
    return dynamic_cast<T*>(download_.get());
  }

  // Whole seconds for the whole transfer; 0 waits as long as it takes.
  int Timeout() const { return timeoutSeconds_; }
  void SetTimeout(int seconds) { timeoutSeconds_ = seconds < 0 ? 0 : seconds; }

  // Called once when the request is done, from the web pump (or from Abort).
  void OnCompleted(Completion completion);

  // Starts the transfer on the current World's WebClient; throws std::logic_error when the
  // request was sent before or is done without sending (Refused). `co_await request->Send();` in a
  // routine goes on once it is done, in the frame the pump finished it.
  WaitAwaiter Send();
  // Ends an unfinished request at once as a ConnectionError "Request aborted".
  void Abort();

  bool IsSent() const { return sent_; }
  bool IsDone() const { return done_; }
  WebRequestResult Result() const { return result_; }
  long ResponseCode() const { return responseCode_; }
  // For a protocol error the status line ("HTTP/1.1 404 Not Found"), for the other failures
  // the transport's or the handler's reason; empty on success.
  const std::string& Error() const { return error_; }

  // The final answer's header fields in arrival order.
  const HttpHeaders& ResponseHeaders() const { return responseHeaders_; }
  std::optional<std::string> GetResponseHeader(const std::string& name) const;

  // 0..1: bytes over the announced total while one is known, 0 while it is not, 1 once done
  // with success.
  float DownloadProgress() const;
  std::int64_t DownloadedBytes() const { return downloaded_.now; }
  float UploadProgress() const;
  std::int64_t UploadedBytes() const { return uploaded_.now; }

 private:
  friend class CurlTransfer;
  friend class WebClient;

  struct Progress {
    std::int64_t now = 0;
    std::int64_t total = 0;  // 0 when not known
    float Fraction(bool succeeded) const;
  };

  // Marks the request done; its completions are left for the caller to run.
  void Finish(WebRequestResult result, std::string error);
  std::vector<Completion> TakeCompletions();

  std::string url_;
  std::string method_;
  HttpHeaders requestHeaders_;
  std::shared_ptr<UploadHandler> upload_;
  std::shared_ptr<DownloadHandler> download_;
  int timeoutSeconds_ = 0;
  std::vector<Completion> completions_;

  WebClient* client_ = nullptr;  // while in flight
  bool sent_ = false;
  bool done_ = false;
  WebRequestResult result_ = WebRequestResult::InProgress;
  long responseCode_ = 0;
  std::string error_;
  HttpHeaders responseHeaders_;
  Progress downloaded_;
  Progress uploaded_;
};

}  // namespace engine
