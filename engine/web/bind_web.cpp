/*
 * Makes web requests usable from Lua as Engine.WebRequest, along with their result enum and
 * multipart sections. A script creates a request through a static method, sets its headers and
 * timeout, sends it, and then follows it through properties such as IsDone and Result. The bound
 * functions hold no state of their own: each one forwards to the request inside the handle.
 * AddWebLuaBindings is the entry point, and it adds BindWebTypes under the name "Engine.Web".
 */
#include "engine/web/bind_web.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/content/asset_bundle.h"
#include "engine/content/bind_content.h"
#include "engine/lua/binding/binder.h"
#include "engine/web/bundle_download_handler.h"
#include "engine/web/web_request_handle.h"

namespace engine::lua {

namespace {

using Handle = WebRequestHandle;

// Shared by Post and Put, which differ only in the method name they pass. The body is copied by
// its length, so zero bytes inside it are kept and binary data can be sent as a string.
Handle WithBody(std::string url, std::string method, const std::string& body,
                std::string contentType) {
  return {WebRequest::WithBody(std::move(url), std::move(method),
                               std::vector<std::uint8_t>(body.begin(), body.end()),
                               std::move(contentType))};
}

// These statics are the ways a script gets a request here. Get and Head take only a URL, while
// Post and Put also need a body and its content type.
void BindRequestStatics(ClassBinder<Handle>& binder) {
  binder
      .StaticMethod("Get", [](std::string url) { return Handle{WebRequest::Get(std::move(url))}; })
      .StaticMethod("Head",
                    [](std::string url) { return Handle{WebRequest::Head(std::move(url))}; })
      .StaticMethod("Post",
                    [](std::string url, const std::string& body, std::string contentType) {
                      return WithBody(std::move(url), "POST", body, std::move(contentType));
                    })
      .StaticMethod("Put", [](std::string url, const std::string& body, std::string contentType) {
        return WithBody(std::move(url), "PUT", body, std::move(contentType));
      });
}

// All of these are read-only except Timeout, which has a setter as well. Each read asks the
// request anew, so a script that polls sees the current state.
void BindRequestState(ClassBinder<Handle>& binder) {
  binder.Property("Url", [](const Handle& h) { return h.request->Url(); })
      .Property("Method", [](const Handle& h) { return h.request->Method(); })
      .Property("IsDone", [](const Handle& h) { return h.request->IsDone(); })
      .Property("Result", [](const Handle& h) { return h.request->Result(); })
      .Property("ResponseCode", [](const Handle& h) { return h.request->ResponseCode(); })
      .Property("Error", [](const Handle& h) { return h.request->Error(); })
      .Property("Text",
                [](const Handle& h) -> std::optional<std::string> {
                  // Only a request that downloads into memory has text. With another kind of
                  // handler the property has no value, which a script can tell apart from an empty
                  // body.
                  auto* memory = h.request->DownloadHandlerAs<MemoryDownloadHandler>();
                  if (!memory) return std::nullopt;
                  return memory->Text();
                })
      .Property("AssetBundle",
                [](const Handle& h) -> std::shared_ptr<AssetBundle> {
                  // Null in two cases: the request uses another kind of handler, or the bundle
                  // handler has not loaded its bundle, because it is still running or has failed.
                  auto* bundle = h.request->DownloadHandlerAs<BundleDownloadHandler>();
                  return bundle ? bundle->Bundle() : nullptr;
                })
      .Property("DownloadProgress", [](const Handle& h) { return h.request->DownloadProgress(); })
      .Property("DownloadedBytes", [](const Handle& h) { return h.request->DownloadedBytes(); })
      .Property("UploadProgress", [](const Handle& h) { return h.request->UploadProgress(); })
      .Property("UploadedBytes", [](const Handle& h) { return h.request->UploadedBytes(); })
      .Property(
          "Timeout", [](const Handle& h) { return h.request->Timeout(); },
          [](Handle& h, int seconds) { h.request->SetTimeout(seconds); });
}

// The handle is taken as const even by the calls that act, because they change the request it
// points to and not the handle itself.
void BindRequestMethods(ClassBinder<Handle>& binder) {
  binder
      .Method("GetResponseHeader",
              [](const Handle& h, const std::string& name) {
                return h.request->GetResponseHeader(name);
              })
      .Method("SetRequestHeader",
              [](const Handle& h, const std::string& name, const std::string& value) {
                // The result is passed back to the script, unlike with SendWebRequest, which
                // returns nothing and leaves the outcome to the Result and Error properties.
                return h.request->SetRequestHeader(name, value);
              })
      .Method("SendWebRequest", [](const Handle& h) { h.request->Send(); })
      .Method("Abort", [](const Handle& h) { h.request->Abort(); });
}

void BindMultipartSection(lua_State* L) {
  Binder(L)
      .ValueClass<MultipartSection>("Engine.MultipartSection")
      .StaticMethod("File",
                    [](std::string name, const std::string& bytes, std::string fileName,
                       std::string contentType) {
                      // File contents arrive as a string and are copied into a byte vector,
                      // whereas Data passes its text on as a string.
                      return MultipartSection::File(
                          std::move(name), std::vector<std::uint8_t>(bytes.begin(), bytes.end()),
                          std::move(fileName), std::move(contentType));
                    })
      .StaticMethod("Data", [](std::string name, const std::string& text) {
        return MultipartSection::Data(std::move(name), text);
      });
}

}  // namespace

void BindWebTypes(lua_State* L) {
  Binder(L).Enum<WebRequestResult>(
      "Engine.WebRequestResult", {{"InProgress", WebRequestResult::InProgress},
                                  {"Success", WebRequestResult::Success},
                                  {"ConnectionError", WebRequestResult::ConnectionError},
                                  {"ProtocolError", WebRequestResult::ProtocolError},
                                  {"DataProcessingError", WebRequestResult::DataProcessingError}});
  // One binder goes by reference through the three helpers, so statics, properties and methods all
  // land on the same Lua class.
  ClassBinder<Handle> request = Binder(L).ValueClass<Handle>("Engine.WebRequest");
  BindRequestStatics(request);
  BindRequestState(request);
  BindRequestMethods(request);
  BindMultipartSection(L);
}

}  // namespace engine::lua

namespace engine {

void AddWebLuaBindings(lua::LuaBindings& bindings) {
  // The AssetBundle property hands out a type of the content layer, so that layer's bindings are
  // added along with these.
  AddContentLuaBindings(bindings);
  bindings.Add("Engine.Web", lua::BindWebTypes);
}

}  // namespace engine
