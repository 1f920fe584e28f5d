/*
 * Publishes HTTPManager to Lua and converts between the two sides' types on each call. Arguments
 * arrive as shared maps, optional maps and Lua callbacks; the lambdas turn them into the
 * references, nullable pointers and HTTPResult callbacks that the manager takes. Requests travel
 * back wrapped in WebRequestHandle, either as a return value or as the callback's argument.
 * BindHTTPManager opens the class, and two helpers then add the request builders and the
 * callback-driven routines to that same binder.
 */
#include "engine/content/asset_bundle.h"
#include "engine/lua/binding/binder.h"
#include "engine/lua/binding/shared_text_map.h"
#include "engine/web/web_request_handle.h"
#include "shell/content/http_manager.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

namespace {

using engine::WebRequestHandle;
using engine::lua::SharedTextMap;
using H = HTTPManager;
using LuaResult = std::function<void(WebRequestHandle)>;
using OptionalMap = std::optional<SharedTextMap>;

// An empty Lua callback has to stay an empty HTTPResult. Wrapped in the lambda below it would look
// set, and calling it would throw std::bad_function_call.
HTTPResult FromLua(LuaResult cb) {
  if (!cb) return {};
  return [cb = std::move(cb)](std::shared_ptr<engine::WebRequest> request) {
    cb(WebRequestHandle{std::move(request)});
  };
}

// Folds two ways of having no map into nullptr: the optional is empty, or it holds a null shared
// pointer. The result borrows from the argument, so it is valid just as long as that map is kept.
const TextMap* MapOrNothing(const OptionalMap& map) { return map && *map ? map->get() : nullptr; }

// These entries give Lua a value back directly and take no callback. Headers may be left out,
// while the form is a required argument.
void BindRequestBuilders(engine::lua::ClassBinder<H>& binder) {
  binder
      .Method("EncodeParams",
              [](H& self, const SharedTextMap& params) { return self.EncodeParams(*params); })
      .Method("SendGet",
              [](H& self, const std::string& url, const OptionalMap& headers,
                 const SharedTextMap& form) {
                return WebRequestHandle{self.SendGet(url, MapOrNothing(headers), *form)};
              })
      .Method("SendPost",
              [](H& self, const std::string& url, const OptionalMap& headers,
                 const SharedTextMap& form) {
                return WebRequestHandle{self.SendPost(url, MapOrNothing(headers), *form)};
              })
      .Method("CreateAssetBundleCache",
              [](H& self, const std::string& url, std::uint32_t crc, const std::string& hash) {
                return WebRequestHandle{self.CreateAssetBundleCache(url, crc, hash)};
              })
      .Method("LoadStreamingTextAsset", &H::LoadStreamingTextAsset);
}

// These entries return nothing to Lua; results arrive through the callbacks, which are moved along
// because each is handed over once.
void BindRequestRoutines(engine::lua::ClassBinder<H>& binder) {
  binder
      .Method(
          "SendHttpRequest",
          [](H& self, const std::string& url, const std::string& method, const SharedTextMap& form,
             LuaResult cb) { self.SendHttpRequest(url, method, *form, FromLua(std::move(cb))); })
      .Method("Get",
              [](H& self, const std::string& url, const OptionalMap& headers, LuaResult cb) {
                self.Get(url, MapOrNothing(headers), FromLua(std::move(cb)));
              })
      .Method("Post",
              [](H& self, const std::string& url, const OptionalMap& headers,
                 std::vector<engine::MultipartSection> form, LuaResult cb) {
                self.Post(url, MapOrNothing(headers), std::move(form), FromLua(std::move(cb)));
              })
      .Method("TouchFile", [](H& self, const std::string& url,
                              LuaResult cb) { self.TouchFile(url, FromLua(std::move(cb))); })
      .Method("DownloadFile",
              [](H& self, const std::string& url, const std::string& fullName, LuaResult cb,
                 HTTPProgress progress, std::optional<std::int32_t> timeout) {
                // A call from Lua without the timeout argument passes 0.
                self.DownloadFile(url, fullName, FromLua(std::move(cb)), std::move(progress),
                                  timeout.value_or(0));
              })
      .Method("UploadFile",
              [](H& self, const std::string& url, const std::string& buffer,
                 const std::string& name, const std::string& userID, const std::string& server,
                 LuaResult cb, HTTPProgress progress) {
                self.UploadFile(url, buffer, name, userID, server, FromLua(std::move(cb)),
                                std::move(progress));
              })
      .Method("GetAssetBundle",
              [](H& self, const std::string& url,
                 HTTPSucceed<std::shared_ptr<engine::AssetBundle>> succeed, HTTPFailed failed) {
                // The callbacks go through without FromLua, because success delivers an
                // AssetBundle and not a request.
                self.GetAssetBundle(url, std::move(succeed), std::move(failed));
              });
}

}  // namespace

void BindHTTPManager(lua_State* L) {
  // The binder is kept in a variable so that both helpers below extend this one class.
  engine::lua::ClassBinder<H> binder = engine::lua::Binder(L).Class<H>("Common.Utils.HTTPManager");
  // The manager keeps no state, so Lua owns a copy of the one that construction makes.
  binder.StaticMethod("New", [] { return H(*H::Construct()); })
      .StaticProperty("Instance", [] { return &H::Instance(); })
      .StaticProperty(
          "HEADERS", [] { return H::HEADERS(); },
          [](SharedTextMap headers) { H::SetHEADERS(std::move(headers)); });
  BindRequestBuilders(binder);
  BindRequestRoutines(binder);
}

}  // namespace Common::Utils
