/*
 * Builds, sends and decodes web requests for the shell. The public methods prepare a WebRequest
 * and either return it unsent or hand it to a routine on the CoroutineController, which sends it,
 * waits for its end and runs the callbacks. The default header table and the app version reader
 * live in a service of the current World, so each World has its own. Form parameters are joined as
 * text and can be encrypted for the gateway; answers go the other way, through unwrapping and
 * decryption. LoadStreamingTextAsset is the exception to the routines: it blocks until the text is
 * there.
 */
#include "shell/content/http_manager.h"

#include <fmt/format.h>

#include <charconv>
#include <stdexcept>
#include <system_error>

#include "engine/core/routine.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "engine/web/bundle_download_handler.h"
#include "engine/web/file_download_handler.h"
#include "engine/web/web_client.h"
#include "shell/content/aes.h"
#include "shell/foundation/base64.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/foundation/file_helper.h"
#include "shell/foundation/time_helper.h"

namespace Common::Utils {

using engine::WebRequest;
using engine::WebRequestResult;

namespace {

constexpr const char* kUserAgent = "Tarnwick client";

// `headers` stays null until HEADERS() is first called. `appVersion` has to be filled before that
// call, because the table takes its value only once.
struct HttpManagerState {
  std::shared_ptr<TextMap> headers;
  HTTPManager::AppVersionReader appVersion;
};

// An empty std::function would throw when called, so an unset reader yields "" instead.
std::string GetAppVersion() {
  const auto& reader = HTTPManager::AppVersionOf(engine::World::Current());
  return reader ? reader() : "";
}

// A running request does not count as failed, so a false result means success only once IsDone()
// holds.
bool Failed(const WebRequest& request) {
  return request.Result() != WebRequestResult::Success &&
         request.Result() != WebRequestResult::InProgress;
}

// Every pair ends in "&", the last one too: {k: v} becomes "k=v&", and an empty form becomes "".
// Keys and values are joined as they are, without escaping.
std::string FormText(const TextMap& form) {
  std::string text;
  for (const auto& [key, value] : form) text += key + "=" + value + "&";
  return text;
}

// Null means no extra headers. The table is walked in its own order, which is the order the
// headers go out in.
void SetHeaders(WebRequest& request, const TextMap* headers) {
  if (headers == nullptr) return;
  for (const auto& [name, value] : *headers) request.SetRequestHeader(name, value);
}

// An unparsable length counts as unknown, like an absent one.
std::uint64_t ContentLength(const WebRequest& request) {
  std::optional<std::string> header = request.GetResponseHeader("Content-Length");
  std::uint64_t length = 0;
  if (!header ||
      std::from_chars(header->data(), header->data() + header->size(), length).ec != std::errc()) {
    return 0;
  }
  return length;
}

// The routines take their arguments by value, since they outlive the call that starts them.
void Start(engine::Routine routine) {
  CoroutineController::Instance().StartRoutine(std::move(routine));
}

void Call(const HTTPResult& cb, const std::shared_ptr<WebRequest>& request) {
  if (cb) cb(request);
}

// Sends, waits, writes a failure's error text with `logFailure` when one is given, calls back.
using FailureLog = void (*)(const std::string&);
// The failure is logged before the callback runs. `logFailure` also sets the level: LogError for
// SendHttpRequest, LogInfo for TouchFile, and null for Get and Post, which leave reporting to the
// callback.
engine::Routine RequestRoutine(std::shared_ptr<WebRequest> request, HTTPResult cb,
                               FailureLog logFailure) {
  co_await request->Send();
  if (logFailure != nullptr && Failed(*request)) logFailure(request->Error());
  Call(cb, request);
}

// A progress callback that raises is logged; the transfer and its result callback go on.
template <class... A>
void ReportProgress(const HTTPProgress& progress, A... values) {
  if (progress) engine::World::Current().Guarded([&] { progress(values...); });
}

// The callback comes before the log check, so progress is reported whether or not logging is on.
void ReportDownload(const HTTPProgress& progress, const WebRequest& request, std::uint64_t length) {
  const float fraction = request.DownloadProgress();
  const auto bytes = static_cast<std::uint64_t>(request.DownloadedBytes());
  ReportProgress(progress, fraction, bytes, length);
  // One line per frame and download: not even formatted while the log is off.
  engine::Log& log = engine::World::Current().GetLog();
  if (!log.Enabled()) return;
  log.Info(fmt::format("Download progress->{0} downloadedBytes->{1} length->{2}", fraction, bytes,
                       length));
}

// The strings are taken by value because the routine resumes in later frames, when the caller's
// own may be gone.
engine::Routine DownloadFileRoutine(std::string url, std::string fullName, HTTPResult cb,
                                    HTTPProgress progress, std::int32_t timeout,
                                    engine::FileDownloadFlush flush) {
  std::shared_ptr<WebRequest> request = WebRequest::Create(url, "GET");
  request->SetDownloadHandler(std::make_shared<engine::FileDownloadHandler>(fullName, flush));
  // Zero or less sets no timeout on the request.
  if (timeout >= 1) request->SetTimeout(timeout);
  co_await engine::NextFrame();
  engine::LogInfo(fmt::format("Start download file _url-->{0} to file-->{1}", url, fullName));
  // Not awaited, unlike in RequestRoutine: the loop below has to run once per frame to report
  // progress while the transfer goes on.
  request->Send();
  std::uint64_t length = ContentLength(*request);
  while (!request->IsDone()) {
    // The header is missing until the response starts, so it is read again each frame until it
    // gives a length. Without one the total stays 0.
    if (length == 0) length = ContentLength(*request);
    ReportDownload(progress, *request, length);
    co_await engine::NextFrame();
  }
  // A transfer that ended within one pump was never seen running; its length is known now.
  if (length == 0) length = ContentLength(*request);
  // This report comes after the end, so a download reports at least once, even when the loop body
  // never ran.
  ReportDownload(progress, *request, length);
  Call(cb, request);
}

// `total` is passed on unchanged as the third progress value. Reports come only from inside the
// loop, while the request is still running.
engine::Routine UploadRoutine(std::shared_ptr<WebRequest> request, std::uint64_t total,
                              HTTPResult cb, HTTPProgress progress) {
  co_await engine::NextFrame();
  request->Send();
  while (!request->IsDone()) {
    ReportProgress(progress, request->UploadProgress(),
                   static_cast<std::uint64_t>(request->UploadedBytes()), total);
    co_await engine::NextFrame();
  }
  if (Failed(*request)) engine::LogInfo(request->Error());
  Call(cb, request);
}

// Callbacks come from a routine in a later frame, also for a request refused at once.
engine::Routine RefusedRequestRoutine(std::shared_ptr<WebRequest> request, HTTPResult cb) {
  co_await engine::NextFrame();
  Call(cb, request);
}

// Ends in one of the two callbacks, never both. The bundle is read from the handler only after a
// success.
engine::Routine BundleRoutine(std::shared_ptr<WebRequest> request,
                              HTTPSucceed<std::shared_ptr<engine::AssetBundle>> succeed,
                              HTTPFailed failed) {
  co_await request->Send();
  if (Failed(*request)) {
    if (failed) failed(request->ResponseCode(), request->Error());
    co_return;
  }
  if (succeed) succeed(request->DownloadHandlerAs<engine::BundleDownloadHandler>()->Bundle());
}

}  // namespace

// The version and the time zone are read when the table is made and stay as they were then. After
// SetHEADERS with null, the next call builds the defaults again. The returned reference is to the
// World's own pointer, so it follows a later SetHEADERS.
const std::shared_ptr<TextMap>& HTTPManager::HEADERS() {
  HttpManagerState& state = engine::World::Current().Service<HttpManagerState>();
  if (!state.headers) {
    state.headers = std::make_shared<TextMap>(TextMap{
        {"User-Agent", kUserAgent},
        {"content-type", "application/x-www-form-urlencoded"},
        {"Accept-Encoding", "gzip"},
        {"requestindex", "0"},
        {"Udid", "1"},
        {"sig", "sig"},
        {"Appid", "slg.free.rpg.mmo.zib.ravelkeep"},
        {"resv", "15314"},
        {"clientv", GetAppVersion()},
        {"Locale", "us"},
        {"shiqu", TimeHelper::GetSysTimeZone()},
    });
  }
  return state.headers;
}

void HTTPManager::SetHEADERS(std::shared_ptr<TextMap> headers) {
  engine::World::Current().Service<HttpManagerState>().headers = std::move(headers);
}

// Returns a reference so that the caller can assign the reader. One assigned after the table
// exists does not change its "clientv".
HTTPManager::AppVersionReader& HTTPManager::AppVersionOf(engine::World& world) {
  return world.Service<HttpManagerState>().appVersion;
}

// Base64 text may hold "+", which a form-encoded query reads as a space, hence "%2B". "/" and "="
// stay as they are.
std::string HTTPManager::EncodeParams(const TextMap& _params) {
  std::string encrypted = AES::Encrypt(FormText(_params));
  std::string escaped;
  for (char c : encrypted) escaped += c == '+' ? std::string("%2B") : std::string(1, c);
  return escaped;
}

std::optional<std::string> HTTPManager::DecodeResultText(const WebRequest& uwr) {
  // This check must come first: Failed() is false for a running request, so its unfinished body
  // would otherwise go on to be decrypted.
  if (!uwr.IsDone()) throw std::logic_error("DecodeResult of a request that has not ended");
  if (Failed(uwr)) {
    engine::LogError(uwr.Error());
    return std::nullopt;
  }
  // With no memory handler the body is "", which DecodeAnswerBody refuses with
  // std::invalid_argument.
  const auto* memory = uwr.DownloadHandlerAs<engine::MemoryDownloadHandler>();
  std::string plain = DecodeAnswerBody(memory ? memory->Text() : std::string());
  engine::LogInfo("result->" + plain);
  return plain;
}

std::string HTTPManager::DecodeAnswerBody(const std::string& body) {
  // Below two characters `size() - 2` would wrap round. The two outer characters are dropped
  // without being looked at: "[abc]" and "'abc'" both give "abc".
  if (body.size() < 2) throw std::invalid_argument("The answer is too short to hold a result");
  return AES::Decrypt(body.substr(1, body.size() - 2));
}

// Only builds the request; the caller sends it. The form text is appended directly, so `_url` has
// to bring its own "?": "/update_addr?" and {data: x} give "/update_addr?data=x&".
std::shared_ptr<WebRequest> HTTPManager::SendGet(const std::string& _url, const TextMap* _headers,
                                                 const TextMap& _form) {
  const std::string text = FormText(_form);
  engine::LogInfo("Send Http Request Get url->" + _url + ", params->" + text);
  std::shared_ptr<WebRequest> request = WebRequest::Get(_url + text);
  SetHeaders(*request, _headers);
  return request;
}

// Also returned unsent. The form travels as the body, and `_url` is used unchanged.
std::shared_ptr<WebRequest> HTTPManager::SendPost(const std::string& _url, const TextMap* _headers,
                                                  const TextMap& _form) {
  const std::string text = FormText(_form);
  engine::LogInfo("Send Http Request Post url->" + _url + ", params->" + text);
  std::shared_ptr<WebRequest> request =
      WebRequest::WithBody(_url, "POST", std::vector<std::uint8_t>(text.begin(), text.end()), "");
  SetHeaders(*request, _headers);
  return request;
}

// The method is compared exactly: "GET" puts the form in the address, and everything else, "get"
// included, is sent as a POST.
void HTTPManager::SendHttpRequest(const std::string& _url, const std::string& _method,
                                  const TextMap& _form, HTTPResult _cb) {
  const TextMap* headers = HEADERS().get();
  std::shared_ptr<WebRequest> request =
      _method == "GET" ? SendGet(_url, headers, _form) : SendPost(_url, headers, _form);
  Start(RequestRoutine(std::move(request), std::move(_cb), &engine::LogError));
}

void HTTPManager::Get(const std::string& _url, const TextMap* _headers, HTTPResult _cb) {
  std::shared_ptr<WebRequest> request = WebRequest::Get(_url);
  SetHeaders(*request, _headers);
  Start(RequestRoutine(std::move(request), std::move(_cb), nullptr));
}

void HTTPManager::Post(const std::string& _url, const TextMap* _headers,
                       std::vector<engine::MultipartSection> _form, HTTPResult _cb) {
  std::shared_ptr<WebRequest> request = WebRequest::Post(_url, std::move(_form));
  SetHeaders(*request, _headers);
  Start(RequestRoutine(std::move(request), std::move(_cb), nullptr));
}

// Asks with HEAD, so the callback learns the status and headers without a body being transferred.
void HTTPManager::TouchFile(const std::string& _url, HTTPResult _cb) {
  std::shared_ptr<WebRequest> request = WebRequest::Create(_url, "HEAD");
  request->SetDownloadHandler(std::make_shared<engine::MemoryDownloadHandler>());
  Start(RequestRoutine(std::move(request), std::move(_cb), &engine::LogInfo));
}

void HTTPManager::DownloadFile(const std::string& _url, const std::string& _fullName,
                               HTTPResult _cb, HTTPProgress _progress, std::int32_t timeout,
                               engine::FileDownloadFlush flush) {
  Start(DownloadFileRoutine(_url, _fullName, std::move(_cb), std::move(_progress), timeout, flush));
}

void HTTPManager::UploadFile(const std::string& _url, const std::string& _strBuffer,
                             const std::string& /*_name*/, const std::string& _userID,
                             const std::string& _server, HTTPResult _cb, HTTPProgress _progress) {
  // Decoded before a request is built, so bad text never reaches the server.
  std::optional<std::vector<std::uint8_t>> image = Base64Decode(_strBuffer);
  if (!image) {
    engine::LogError("UploadFile: the image is not Base64 text; nothing was sent");
    // The callback still gets a finished request with an error, one frame later, so callers handle
    // this like any other failure.
    Start(RefusedRequestRoutine(
        WebRequest::Refused(_url, "POST", WebRequestResult::DataProcessingError,
                            "The image is not Base64 text"),
        std::move(_cb)));
    return;
  }
  std::vector<engine::MultipartSection> sections;
  sections.push_back(
      engine::MultipartSection::File("picture", std::move(*image), "avatar.png", "image/png"));
  // Empty fields are left out of the form altogether.
  if (!_userID.empty()) sections.push_back(engine::MultipartSection::Data("user_id", _userID));
  if (!_server.empty()) sections.push_back(engine::MultipartSection::Data("server", _server));
  std::shared_ptr<WebRequest> request = WebRequest::Post(_url, std::move(sections));
  // These four headers are set here; the shared HEADERS() table is not used for uploads.
  request->SetRequestHeader("User-Agent", kUserAgent);
  request->SetRequestHeader("Accept-Encoding", "gzip");
  request->SetRequestHeader("Charset", "utf-8");
  request->SetRequestHeader("connection", "keep-alive");
  // The total handed to progress is the length of the Base64 text, not of the decoded image.
  Start(UploadRoutine(std::move(request), _strBuffer.size(), std::move(_cb), std::move(_progress)));
}

void HTTPManager::GetAssetBundle(const std::string& _url,
                                 HTTPSucceed<std::shared_ptr<engine::AssetBundle>> _succeed,
                                 HTTPFailed _failed) {
  std::shared_ptr<WebRequest> request = WebRequest::Create(_url, "GET");
  request->SetDownloadHandler(std::make_shared<engine::BundleDownloadHandler>());
  Start(BundleRoutine(std::move(request), std::move(_succeed), std::move(_failed)));
}

// Returned unsent; the caller sends it and watches for its end. The bundle is named by the last
// part of the address, so ".../scripts.bundle" is cached as "scripts.bundle" under `_hash`.
std::shared_ptr<WebRequest> HTTPManager::CreateAssetBundleCache(const std::string& _url,
                                                                std::uint32_t _crc,
                                                                const std::string& _hash) {
  engine::LogInfo("Create asset bundle cache->" + _url);
  std::shared_ptr<WebRequest> request = WebRequest::Create(_url, "GET");
  request->SetDownloadHandler(
      std::make_shared<engine::BundleDownloadHandler>(engine::LastPathSegment(_url), _hash, _crc));
  return request;
}

std::optional<std::string> HTTPManager::LoadStreamingTextAsset(const std::string& filePath) {
  if (filePath.find("://") != std::string::npos) {
    std::shared_ptr<WebRequest> request = WebRequest::Get(filePath);
    // Blocks the calling thread's frame until the request ends, so a slow address holds up
    // everything else.
    engine::World::Current().Service<engine::WebClient>().WaitUntilDone(request);
    if (Failed(*request)) engine::LogInfo(request->Error());
    return request->DownloadHandlerAs<engine::MemoryDownloadHandler>()->Text();
  }
  if (!FileHelper::FileExists(filePath)) {
    engine::LogError("LoadStreamingTextAsset: no file at " + filePath);
    return std::nullopt;
  }
  return FileHelper::SafeReadAllText(filePath);
}

}  // namespace Common::Utils
