/*
 * Builds requests, checks and stores their headers and turns byte counts into progress, while the
 * transfer itself is left to the WebClient. Send hands the request to the current World's client
 * and returns an awaiter that watches IsDone; Abort reaches the client through client_. Finish
 * records the outcome and clears that pointer, but runs no callbacks: they stay in completions_
 * until TakeCompletions gives them to whoever finished the request.
 */
#include "engine/web/web_request.h"

#include <fmt/format.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/web/web_client.h"

namespace engine {

namespace {

// Either character would end the header's line on the wire, and the text after it would be read as
// another field.
bool HasLineBreak(const std::string& text) { return text.find_first_of("\r\n") != text.npos; }

// The name as it can be shown on one log line.
std::string Printable(const std::string& text) {
  std::string shown;
  // A name of X, CR, LF, Y is shown as the six characters X\r\nY, so a refusal stays one line in
  // the log.
  for (char c : text) {
    if (c == '\r') {
      shown += "\\r";
    } else if (c == '\n') {
      shown += "\\n";
    } else {
      shown += c;
    }
  }
  return shown;
}

}  // namespace

std::shared_ptr<WebRequest> WebRequest::Create(std::string url, std::string method) {
  // Only the class can name the private Passkey, so requests are made here and are owned by a
  // shared_ptr from the start, which shared_from_this in Send needs.
  return std::make_shared<WebRequest>(Passkey(), std::move(url), std::move(method));
}

std::shared_ptr<WebRequest> WebRequest::Refused(std::string url, std::string method,
                                                WebRequestResult result, std::string error) {
  auto request = Create(std::move(url), std::move(method));
  // Done without being sent: no client is ever set, so Abort has no effect.
  request->Finish(result, std::move(error));
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Get(std::string url) {
  auto request = Create(std::move(url), "GET");
  request->SetDownloadHandler(std::make_shared<MemoryDownloadHandler>());
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Post(std::string url,
                                             std::vector<MultipartSection> sections) {
  auto request = Create(std::move(url), "POST");
  request->SetUploadHandler(UploadHandler::Multipart(std::move(sections)));
  request->SetDownloadHandler(std::make_shared<MemoryDownloadHandler>());
  return request;
}

std::shared_ptr<WebRequest> WebRequest::Head(std::string url) {
  // No download handler is set, since the answer has no body; DownloadHandlerAs gives nullptr
  // here.
  return Create(std::move(url), "HEAD");
}

std::shared_ptr<WebRequest> WebRequest::Put(std::string url, std::vector<std::uint8_t> bytes,
                                            std::string contentType) {
  return WithBody(std::move(url), "PUT", std::move(bytes), std::move(contentType));
}

std::shared_ptr<WebRequest> WebRequest::WithBody(std::string url, std::string method,
                                                 std::vector<std::uint8_t> bytes,
                                                 std::string contentType) {
  auto request = Create(std::move(url), std::move(method));
  request->SetUploadHandler(UploadHandler::Raw(std::move(bytes), std::move(contentType)));
  request->SetDownloadHandler(std::make_shared<MemoryDownloadHandler>());
  return request;
}

WebRequest::WebRequest(Passkey, std::string url, std::string method)
    : url_(std::move(url)), method_(std::move(method)) {}

bool WebRequest::SetRequestHeader(const std::string& name, const std::string& value) {
  if (name.empty() || name.find(':') != name.npos || HasLineBreak(name) || HasLineBreak(value)) {
    // The value is left out of the log: headers carry tokens.
    LogError(
        fmt::format("Refused the request header '{0}' for {1}: a header name must not be "
                    "empty or hold ':', and neither name nor value may hold CR or LF",
                    Printable(name), url_));
    return false;
  }
  // Setting "accept" after "Accept" changes the value only: the field keeps its first spelling and
  // its place in the order.
  for (HttpHeader& header : requestHeaders_) {
    if (SameHeaderName(header.first, name)) {
      header.second = value;
      return true;
    }
  }
  requestHeaders_.emplace_back(name, value);
  return true;
}

void WebRequest::OnCompleted(Completion completion) {
  completions_.push_back(std::move(completion));
}

WaitAwaiter WebRequest::Send() {
  World::Current().Service<WebClient>().Start(shared_from_this());
  // The awaiter holds the request itself, so it lives on while a routine waits, even when the
  // caller has let go of it.
  return Until([self = shared_from_this()] { return self->IsDone(); });
}

void WebRequest::Abort() {
  // There is no client before sending and after finishing, so Abort does nothing then.
  if (client_) client_->Abort(*this);
}

std::optional<std::string> WebRequest::GetResponseHeader(const std::string& name) const {
  return FindHeader(responseHeaders_, name);
}

float WebRequest::Progress::Fraction(bool succeeded) const {
  // Comes before the check of the total, so a success whose length was never announced still reads
  // 1.
  if (succeeded) return 1.0f;
  if (total <= 0) return 0.0f;
  // Capped at 1 in case more bytes are counted than were announced.
  return static_cast<float>(std::min(1.0, static_cast<double>(now) / static_cast<double>(total)));
}

float WebRequest::DownloadProgress() const {
  return downloaded_.Fraction(result_ == WebRequestResult::Success);
}

float WebRequest::UploadProgress() const {
  return uploaded_.Fraction(result_ == WebRequestResult::Success);
}

void WebRequest::Finish(WebRequestResult result, std::string error) {
  done_ = true;
  result_ = result;
  error_ = std::move(error);
  client_ = nullptr;
}

std::vector<WebRequest::Completion> WebRequest::TakeCompletions() {
  // Empties the list as it is handed over, so no callback is given out twice, and one that adds
  // another does not disturb the list being run.
  return std::exchange(completions_, {});
}

}  // namespace engine
