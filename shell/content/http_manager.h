#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/json.h"
#include "engine/web/file_download_handler.h"
#include "engine/web/upload_handler.h"
#include "engine/web/web_request.h"
#include "shell/foundation/singleton.h"

namespace engine {
class World;
class AssetBundle;
class AudioClip;
class Texture2D;
}  // namespace engine

namespace Common::Utils {

using TextMap = engine::Dictionary<std::string, std::string>;

// A request has ended, well or not; the callee inspects it.
using HTTPResult = std::function<void(std::shared_ptr<engine::WebRequest> request)>;
using HTTPProgress =
    std::function<void(float progress, std::uint64_t compBytes, std::uint64_t totalBytes)>;
using HTTPFailed = std::function<void(std::int64_t errCode, std::string errMsg)>;
template <class T>
using HTTPSucceed = std::function<void(T obj)>;

// The shell's HTTP client: the shared default headers, the encrypted gateway parameters, and
// request routines on the global routine host that report through callbacks. Every callback
// may be empty; each given HTTPResult is called exactly once. Failures never raise.
class HTTPManager : public Template::Singleton<HTTPManager> {
 public:
  // Shared by the whole application (and with Lua); created on first use.
  static const std::shared_ptr<TextMap>& HEADERS();
  // Replaces the shared table (Lua may): requests built later send the new one.
  static void SetHEADERS(std::shared_ptr<TextMap> headers);
  // The installed application's version, which the table's "clientv" starts with when it is
  // made ("" while unset). The device facade fills it when the World is composed.
  using AppVersionReader = std::function<std::string()>;
  static AppVersionReader& AppVersionOf(engine::World& world);

  std::string EncodeParams(const TextMap& _params);
  // T read from the encrypted answer, or T's default after a failed request. A malformed answer
  // raises.
  template <class T>
  T DecodeResult(const engine::WebRequest& uwr) {
    std::optional<std::string> plain = DecodeResultText(uwr);
    if (!plain) return T{};
    return engine::Json::parse(*plain).get<T>();
  }
  // The decrypted answer (logged), or nothing after a failed request (its error is logged).
  std::optional<std::string> DecodeResultText(const engine::WebRequest& uwr);
  // The plain text of an answer's body: its first and last characters wrap the encrypted text.
  // Throws std::invalid_argument for a body too short to hold one, and as AES::Decrypt does.
  static std::string DecodeAnswerBody(const std::string& body);

  std::shared_ptr<engine::WebRequest> SendGet(const std::string& _url, const TextMap* _headers,
                                              const TextMap& _form);
  std::shared_ptr<engine::WebRequest> SendPost(const std::string& _url, const TextMap* _headers,
                                               const TextMap& _form);
  void SendHttpRequest(const std::string& _url, const std::string& _method, const TextMap& _form,
                       HTTPResult _cb);
  void Get(const std::string& _url, const TextMap* _headers, HTTPResult _cb);
  void Post(const std::string& _url, const TextMap* _headers,
            std::vector<engine::MultipartSection> _form, HTTPResult _cb);
  void TouchFile(const std::string& _url, HTTPResult _cb);
  // Writes the answer beside `_fullName` as it arrives and replaces `_fullName` with it only when
  // the whole answer arrived (a replacement that fails fails the request); after any failure an
  // existing `_fullName` is as it was, and nothing is left beside it. The file is flushed to disk
  // before `_cb` runs unless `flush` leaves that to the caller
  // (FileDownloadHandler::TakeUnflushed).
  void DownloadFile(const std::string& _url, const std::string& _fullName, HTTPResult _cb = {},
                    HTTPProgress _progress = {}, std::int32_t timeout = 0,
                    engine::FileDownloadFlush flush = engine::FileDownloadFlush::BeforeCompletion);
  void UploadFile(const std::string& _url, const std::string& _strBuffer, const std::string& _name,
                  const std::string& _userID, const std::string& _server, HTTPResult _cb,
                  HTTPProgress _progress);
  void GetAssetBundle(const std::string& _url,
                      HTTPSucceed<std::shared_ptr<engine::AssetBundle>> _succeed,
                      HTTPFailed _failed = {});
  std::shared_ptr<engine::WebRequest> CreateAssetBundleCache(const std::string& _url,
                                                             std::uint32_t _crc,
                                                             const std::string& _hash);
  // Reads within the call; nothing for a missing file. A failed request is logged and its body
  // (often empty) returned.
  std::optional<std::string> LoadStreamingTextAsset(const std::string& filePath);
};

}  // namespace Common::Utils
