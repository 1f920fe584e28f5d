// The resource manager's catalog helpers for Lua. Keys cross as addresses or locations; the
// bundles CullAndConvertValidKeyList chooses are the fetch location's Dependencies.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/content/location_stack.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/bind_luahost.h"
#include "shell/luahost/referrer_stack.h"

namespace engine::lua {

// Teaches the binder to convert a CatalogKey, a variant of address text or location. It must be
// declared before the bindings below use the type, also as the element of a vector, or the general
// template would be chosen.
template <>
struct Stack<Common::Utils::ResManager::CatalogKey> {
  using Key = Common::Utils::ResManager::CatalogKey;
  // Pushes whichever alternative the variant holds, with that alternative's own conversion, so Lua
  // sees a plain string or a location and no wrapper.
  static void Push(lua_State* L, const Key& key) {
    std::visit([L](const auto& value) { lua::Push(L, value); }, key);
  }
  static Key Check(lua_State* L, int index) {
    // Text is tried first. Anything else is read as a location, so the location's own check deals
    // with a value that is neither.
    if (Stack<std::string>::Is(L, index)) return Stack<std::string>::Check(L, index);
    return Stack<LocationPtr>::Check(L, index);
  }
  static bool Is(lua_State* L, int index) {
    // Accepts the same two kinds that Check reads; keep both in step when a kind is added.
    return Stack<std::string>::Is(L, index) || Stack<LocationValue>::Is(L, index);
  }
};

}  // namespace engine::lua

namespace Common::Utils {

namespace {

using R = ResManager;
using Keys = std::vector<R::CatalogKey>;
using Callback = std::optional<HandleCallback>;

// Lets Lua leave out the callback: an absent one becomes nullptr, so the manager's methods can be
// called with one signature.
HandleCallback Given(Callback callBack) { return std::move(callBack).value_or(nullptr); }

}  // namespace

// The asynchronous entries share a pattern: the referrer is required, the callback is optional and
// goes through Given, and the operation's handle is returned either way.
void AddResManagerCatalogMethods(engine::lua::ClassBinder<ResManager>& binder) {
  binder
      .Method("GetAssetBundleMap",
              [](R& self, std::optional<std::string> text) { return self.GetAssetBundleMap(text); })
      .Property("AssetBundleMap", [](R& self) { return self.AssetBundleMap(); })
      .Property("AssetBundleCrcMap", [](R& self) { return self.AssetBundleCrcMap(); })
      .StaticProperty("CatalogCacheDataFolder", &R::CatalogCacheDataFolder)
      .Method("AutoUpdateInitializeAsync",
              [](R& self, const Referrer& referrer, Callback callBack) {
                return self.AutoUpdateInitializeAsync(referrer, Given(std::move(callBack)));
              })
      .Method("ALoadRuntimeData",
              [](R& self, const Referrer& referrer, Callback callBack) {
                return self.ALoadRuntimeData(referrer, Given(std::move(callBack)));
              })
      .StaticMethod("AGetRemoteCatalogUrl", &R::AGetRemoteCatalogUrl)
      .StaticMethod("AGetCachedCatalogUrl", &R::AGetCachedCatalogUrl)
      .Method("CheckCatalog",
              [](R& self, const std::string& url, const Referrer& referrer, Callback callBack) {
                return self.CheckCatalog(url, referrer, Given(std::move(callBack)));
              })
      .Method("UpdateCatalogs",
              [](R& self, const std::string& path, const Referrer& referrer, Callback callBack) {
                return self.UpdateCatalogs(path, referrer, Given(std::move(callBack)));
              })
      .StaticMethod("CullAndConvertValidKeyList",
                    [](const std::shared_ptr<engine::ResourceLocationMap>& map) {
                      // Receives the chosen bundles because the C++ function demands an output
                      // list. It is dropped here, as Lua finds them through the returned location.
                      std::vector<engine::LocationPtr> bundles;
                      // A null map counts as one without locations.
                      return R::CullAndConvertValidKeyList(
                          map ? map->Locations() : engine::ResourceLocationMap::Map{}, bundles);
                    })
      .Method("GetDownloadSizeAsync",
              [](R& self, const Keys& keys, const Referrer& referrer, Callback callBack) {
                // Each key is converted separately, so one list may mix addresses and locations.
                return self.GetDownloadSizeAsync(keys, referrer, Given(std::move(callBack)));
              })
      .Method("DownloadDependenciesAsync",
              [](R& self, const Keys& keys, const Referrer& referrer, Callback callBack) {
                return self.DownloadDependenciesAsync(keys, referrer, Given(std::move(callBack)));
              })
      .Method("ClearDependencyCacheAsync",
              [](R& self, const std::vector<engine::LocationPtr>& locations) {
                // This overload takes nothing but a list of locations. The one below also needs a
                // referrer, and that extra argument tells the two calls apart.
                return self.ClearDependencyCacheAsync(locations);
              })
      .Method("ClearDependencyCacheAsync",
              [](R& self, const Keys& keys, const Referrer& referrer, Callback callBack) {
                return self.ClearDependencyCacheAsync(keys, referrer, Given(std::move(callBack)));
              });
}

}  // namespace Common::Utils
