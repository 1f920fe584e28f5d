#include "engine/web/curl_transfer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <exception>
#include <stdexcept>
#include <string_view>
#include <vector>

namespace engine {

namespace {

constexpr long kMaxRedirects = 10;
// libcurl's receive buffer: large pieces mean few calls into the download handler and few writes.
constexpr long kReceiveBufferBytes = 100 * 1024;
constexpr const char* kAllowedProtocols = "http,https,file";
constexpr const char* kRedirectProtocols = "http,https";
constexpr std::array<std::string_view, 3> kAllowedSchemes = {"http", "https", "file"};

// Without the spaces, tabs and line breaks around it.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const std::size_t last = text.find_last_not_of(" \t\r\n");
  return text.substr(first, last - first + 1);
}

// The status code of a status line ("HTTP/1.1 302 Found"), or 0.
int StatusCode(std::string_view statusLine) {
  const std::size_t space = statusLine.find(' ');
  if (space == std::string_view::npos) return 0;
  int code = 0;
  std::from_chars(statusLine.data() + space + 1, statusLine.data() + statusLine.size(), code);
  return code;
}

// A handler that raises fails the request with its message, as one that reports a failure does.
template <class Call>
Status HandlerCall(Call&& call) {
  try {
    return call();
  } catch (const std::exception& caught) {
    return Failure(caught.what());
  }
}

std::string HeaderLine(const HttpHeader& header) {
  // "Name:" alone would tell libcurl to drop the header; "Name;" sends it with an empty value.
  return header.second.empty() ? header.first + ";" : header.first + ": " + header.second;
}

}  // namespace

Status CurlTransfer::CheckScheme(const std::string& url) {
  CURLU* parsed = curl_url();
  char* scheme = nullptr;
  Status checked;
  if (curl_url_set(parsed, CURLUPART_URL, url.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK ||
      curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) != CURLUE_OK) {
    checked = Failure("Malformed address: " + url);
  } else if (std::ranges::find(kAllowedSchemes, std::string_view(scheme)) ==
             kAllowedSchemes.end()) {
    checked = Failure("The scheme '" + std::string(scheme) + "' is not allowed: " + url);
  }
  curl_free(scheme);
  curl_url_cleanup(parsed);
  return checked;
}

CurlTransfer::CurlTransfer(std::shared_ptr<WebRequest> request)
    : request_(std::move(request)),
      download_(request_->GetDownloadHandler()),
      upload_(request_->GetUploadHandler()),
      easy_(curl_easy_init()) {
  if (!easy_) throw std::runtime_error("libcurl could not make a transfer");
  SetTransferOptions();
  SetMethodAndBody();
  SetHeaders();
}

CurlTransfer::~CurlTransfer() {
  curl_easy_cleanup(easy_);
  curl_mime_free(mime_);
  curl_slist_free_all(headers_);
}

Status CurlTransfer::Begin() {
  if (!download_) return {};
  return HandlerCall([&] { return download_->Begin(); });
}

void CurlTransfer::SetTransferOptions() {
  curl_easy_setopt(easy_, CURLOPT_URL, request_->Url().c_str());
  curl_easy_setopt(easy_, CURLOPT_PROTOCOLS_STR, kAllowedProtocols);
  curl_easy_setopt(easy_, CURLOPT_REDIR_PROTOCOLS_STR, kRedirectProtocols);
  curl_easy_setopt(easy_, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy_, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(easy_, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy_, CURLOPT_ERRORBUFFER, errorBuffer_);
  curl_easy_setopt(easy_, CURLOPT_BUFFERSIZE, kReceiveBufferBytes);
  curl_easy_setopt(easy_, CURLOPT_WRITEFUNCTION, &CurlTransfer::OnBody);
  curl_easy_setopt(easy_, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(easy_, CURLOPT_HEADERFUNCTION, &CurlTransfer::OnHeader);
  curl_easy_setopt(easy_, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(easy_, CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress);
  curl_easy_setopt(easy_, CURLOPT_XFERINFODATA, this);
  curl_easy_setopt(easy_, CURLOPT_NOPROGRESS, 0L);
  if (request_->Timeout() > 0) {
    curl_easy_setopt(easy_, CURLOPT_TIMEOUT, static_cast<long>(request_->Timeout()));
  }
  // The caller's own Accept-Encoding field goes out with the other headers; the answer is then
  // decoded here (ContentDecoder), not by libcurl, whose decoding is left off.
  decodingAsked_ = HasHeader(request_->RequestHeaders(), "Accept-Encoding");
}

void CurlTransfer::SetMethodAndBody() {
  const std::string& method = request_->Method();
  if (method == "HEAD") {
    curl_easy_setopt(easy_, CURLOPT_NOBODY, 1L);
    return;
  }
  bool hasBody = true;
  if (upload_ && upload_->IsMultipart()) {
    SetMultipartBody();
  } else if (upload_ || method == "POST" || method == "PUT") {
    // POST and PUT carry a body, if an empty one, so that the server sees a length.
    static const char kNoBytes[] = "";
    const char* bytes = upload_ && !upload_->Bytes().empty()
                            ? reinterpret_cast<const char*>(upload_->Bytes().data())
                            : kNoBytes;
    const auto size = static_cast<curl_off_t>(upload_ ? upload_->Bytes().size() : 0);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDSIZE_LARGE, size);
    curl_easy_setopt(easy_, CURLOPT_POSTFIELDS, bytes);
    rawBody_ = true;
  } else {
    hasBody = false;
  }
  // libcurl sends POST with a body and GET without; any other text is sent as it is.
  if (method != (hasBody ? "POST" : "GET")) {
    curl_easy_setopt(easy_, CURLOPT_CUSTOMREQUEST, method.c_str());
  }
}

void CurlTransfer::SetMultipartBody() {
  mime_ = curl_mime_init(easy_);
  for (const MultipartSection& section : upload_->Sections()) {
    curl_mimepart* part = curl_mime_addpart(mime_);
    curl_mime_name(part, section.name.c_str());
    curl_mime_data(part, reinterpret_cast<const char*>(section.bytes.data()), section.bytes.size());
    if (!section.fileName.empty()) curl_mime_filename(part, section.fileName.c_str());
    if (!section.contentType.empty()) curl_mime_type(part, section.contentType.c_str());
  }
  curl_easy_setopt(easy_, CURLOPT_MIMEPOST, mime_);
}

void CurlTransfer::SetHeaders() {
  const HttpHeaders& given = request_->RequestHeaders();
  std::vector<std::string> lines;
  for (const HttpHeader& header : given) lines.push_back(HeaderLine(header));
  // "Name:" removes a header libcurl would add by itself; the caller's list is the whole list.
  for (const char* added : {"Accept", "Expect"}) {
    if (!HasHeader(given, added)) lines.push_back(std::string(added) + ":");
  }
  if (rawBody_ && !HasHeader(given, "Content-Type")) {
    const std::string type = upload_ ? upload_->ContentType() : std::string();
    lines.push_back(type.empty() ? "Content-Type:" : "Content-Type: " + type);
  }
  for (const std::string& line : lines) headers_ = curl_slist_append(headers_, line.c_str());
  curl_easy_setopt(easy_, CURLOPT_HTTPHEADER, headers_);
}

std::size_t CurlTransfer::OnBody(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t length = size * count;
  CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
  std::lock_guard lock(transfer.handlerMutex_);
  if (transfer.aborted_) return CURL_WRITEFUNC_ERROR;
  Status taken = transfer.TakeBody({reinterpret_cast<const std::uint8_t*>(data), length});
  if (taken) return length;
  transfer.bodyFailure_ = std::move(taken);
  return CURL_WRITEFUNC_ERROR;
}

Status CurlTransfer::TakeBody(std::span<const std::uint8_t> data) {
  if (!bodyBegun_) {
    // Only a final answer has a body here: libcurl skips the bodies of redirects it follows.
    bodyBegun_ = true;
    std::string codings;
    for (const HttpHeader& field : response_) {
      if (!SameHeaderName(field.first, "Content-Encoding")) continue;
      codings += (codings.empty() ? "" : ", ") + field.second;
    }
    if (decodingAsked_) {
      if (Status started = decoder_.Start(codings); !started) return started;
    }
  }
  return decoder_.Feed(data,
                       [this](std::span<const std::uint8_t> piece) { return Deliver(piece); });
}

Status CurlTransfer::Deliver(std::span<const std::uint8_t> data) {
  if (!download_) return {};
  return HandlerCall([&] { return download_->Receive(data); });
}

std::size_t CurlTransfer::OnHeader(char* data, std::size_t size, std::size_t count, void* self) {
  const std::size_t length = size * count;
  static_cast<CurlTransfer*>(self)->ReadHeaderLine(std::string(data, length));
  return length;
}

void CurlTransfer::ReadHeaderLine(std::string line) {
  std::string_view text = Trimmed(line);
  if (text.starts_with("HTTP/")) {
    // Each answer of a redirect chain starts over; the last one is the request's.
    statusLine_ = std::string(text);
    block_.clear();
    inBlock_ = true;
    return;
  }
  if (text.empty()) {
    if (inBlock_) EndHeaderBlock();
    return;
  }
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return;
  HttpHeader field(std::string(Trimmed(text.substr(0, colon))),
                   std::string(Trimmed(text.substr(colon + 1))));
  // Outside a block: the trailer of a chunked body, or what libcurl reports for a file.
  if (inBlock_) {
    block_.push_back(std::move(field));
    return;
  }
  response_.push_back(std::move(field));
  PublishHeaders();
}

void CurlTransfer::EndHeaderBlock() {
  inBlock_ = false;
  const int code = StatusCode(statusLine_);
  if (code >= 100 && code < 200) return;  // an interim answer; the real one follows
  if (code >= 300 && code < 400 && HasHeader(block_, "Location")) {
    // libcurl follows it (or ends the transfer there, and then it is the last answer).
    redirect_ = std::move(block_);
    return;
  }
  response_ = std::move(block_);
  redirect_.clear();
  published_ = true;
  PublishHeaders();
}

void CurlTransfer::PublishHeaders() {
  std::lock_guard lock(handoverMutex_);
  handover_.headers = response_;
  handover_.headersChanged = true;
}

void CurlTransfer::Publish() {
  std::lock_guard lock(handoverMutex_);
  if (handover_.headersChanged) {
    request_->responseHeaders_ = handover_.headers;
    handover_.headersChanged = false;
  }
  request_->downloaded_ = handover_.downloaded;
  request_->uploaded_ = handover_.uploaded;
}

int CurlTransfer::OnProgress(void* self, curl_off_t downloadTotal, curl_off_t downloaded,
                             curl_off_t uploadTotal, curl_off_t uploaded) {
  CurlTransfer& transfer = *static_cast<CurlTransfer*>(self);
  // Until the answer after a followed redirect arrives, the counts are the redirect's own.
  if (!transfer.redirect_.empty()) downloadTotal = downloaded = 0;
  std::lock_guard lock(transfer.handoverMutex_);
  transfer.handover_.downloaded = {downloaded, downloadTotal};
  transfer.handover_.uploaded = {uploaded, uploadTotal};
  return 0;
}

bool CurlTransfer::End(CURLcode code) {
  ended_ = code;
  long status = 0;
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &status);
  return code == CURLE_OK && bodyFailure_ && status < 400 && decoder_.End() && download_;
}

void CurlTransfer::Persist() {
  std::lock_guard lock(handlerMutex_);
  if (!aborted_) persisted_ = HandlerCall([&] { return download_->Persist(); });
}

void CurlTransfer::Conclude(World& world) {
  Publish();
  // A transfer that ended on a redirect, or within a header block, has no final answer: the
  // last one it read stands in.
  if (!published_ && inBlock_) {
    response_ = std::move(block_);
  } else if (!published_ && !redirect_.empty()) {
    response_ = std::move(redirect_);
  }
  request_->responseHeaders_ = std::move(response_);
  curl_easy_getinfo(easy_, CURLINFO_RESPONSE_CODE, &request_->responseCode_);
  curl_off_t downloaded = 0;
  curl_off_t uploaded = 0;
  curl_easy_getinfo(easy_, CURLINFO_SIZE_DOWNLOAD_T, &downloaded);
  curl_easy_getinfo(easy_, CURLINFO_SIZE_UPLOAD_T, &uploaded);
  request_->downloaded_.now = downloaded;
  request_->uploaded_.now = uploaded;
  auto [result, error] = Outcome(ended_, world);
  request_->Finish(result, std::move(error));
}

void CurlTransfer::Abort() {
  {
    std::lock_guard lock(handlerMutex_);
    aborted_ = true;
    AbandonHandler();
  }
  request_->Finish(WebRequestResult::ConnectionError, "Request aborted");
}

std::pair<WebRequestResult, std::string> CurlTransfer::Outcome(CURLcode code, World& world) {
  std::pair<WebRequestResult, std::string> outcome = TransferOutcome(code);
  if (outcome.first == WebRequestResult::Success && !persisted_) {
    outcome = {WebRequestResult::DataProcessingError, persisted_.error().message};
  }
  if (outcome.first != WebRequestResult::Success) {
    AbandonHandler();
    return outcome;
  }
  if (Status finished = FinishHandler(world); !finished) {
    return {WebRequestResult::DataProcessingError, finished.error().message};
  }
  return outcome;
}

std::pair<WebRequestResult, std::string> CurlTransfer::TransferOutcome(CURLcode code) const {
  if (!bodyFailure_) return {WebRequestResult::DataProcessingError, bodyFailure_.error().message};
  if (code != CURLE_OK) {
    return {WebRequestResult::ConnectionError,
            errorBuffer_[0] ? errorBuffer_ : curl_easy_strerror(code)};
  }
  if (request_->responseCode_ >= 400) return {WebRequestResult::ProtocolError, statusLine_};
  if (Status ended = decoder_.End(); !ended) {
    return {WebRequestResult::DataProcessingError, ended.error().message};
  }
  return {WebRequestResult::Success, {}};
}

Status CurlTransfer::FinishHandler(World& world) {
  if (!download_) return {};
  return HandlerCall([&] { return download_->Finish(DownloadContext{world, request_->Url()}); });
}

void CurlTransfer::AbandonHandler() {
  if (download_) download_->Abandon();
}

}  // namespace engine
