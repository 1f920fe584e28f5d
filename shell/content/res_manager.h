#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <queue>
#include <string>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <variant>
#include <vector>

#include "engine/content/assets.h"
#include "engine/content/async_operation.h"
#include "engine/content/catalog_data.h"
#include "engine/content/resource_locator.h"
#include "engine/core/dictionary.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"
#include "engine/core/scene_operation.h"
#include "shell/content/addressable_asset_info.h"
#include "shell/content/asset_info.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/recorded_handles.h"
#include "shell/content/referrer.h"
#include "shell/foundation/singleton.h"

namespace Common::Utils {

// The gateway through which the shell and the scripts load catalog content. Requests by path
// join one record per path and wait in WaitPool until the pump (OnUpdate, once a frame) starts
// their loads, at most 100 per call. Whatever is loaded is recorded under its referrer, and
// AUnload of the referrer releases it. Main thread only.
class ResManager : public Common::Template::Singleton<ResManager> {
 public:
  static constexpr const char* StrNoRefer = "NoRefer";
  static constexpr int kMaxLoadsPerUpdate = 100;

  using AssetInfoPtr = std::shared_ptr<AddressableAssetInfo>;
  using BundleMap = engine::Dictionary<std::string, engine::LocationPtr>;
  using CrcMap = engine::Dictionary<std::string, std::uint32_t>;
  // A catalog key: an address, or a location standing for itself.
  using CatalogKey = std::variant<std::string, engine::LocationPtr>;
  static constexpr const char* kFetchLocationKey = "Update Res";

  // Requests by path. A record whose load is done answers inside the request; otherwise the
  // record is queued (once more per request) for the pump.
  void LuaAPI_ALoadSync(const std::string& path, const Referrer& referrer, HandleCallback callBack);
  void LuaAPI_AInstantiateSync(const std::string& path, const Referrer& referrer,
                               HandleCallback callBack);
  void LuaAPI_AInstantiateObjectSync(const std::string& path, CopyCallback callBack);
  void LuaAPI_AInstantiateObjectASync(const std::string& path, const Referrer& referrer,
                                      CopyCallback callBack);
  void AInstantiateObjectAsync(const std::string& path, CopyCallback callBack);
  // These two ignore an empty path.
  void ALoadAsync(const std::string& path, const Referrer& referrer, HandleCallback callBack);
  void AInstantiateAsync(const std::string& path, const Referrer& referrer,
                         HandleCallback callBack);
  // Loads at once, outside the records and the queue; an empty path gives an invalid handle.
  engine::AsyncOperationHandle ALoadAsync(const std::string& path, const Referrer& referrer);

  void CreateReference(const engine::AsyncOperationHandle& handle, const Referrer& referrer);
  void CreateReference(const AssetInfoPtr& info, const Referrer& referrer);

  // Loads inside the call, the handle recorded under the key itself, so AUnload of the key
  // releases it. Null for a key the catalog does not know; a load that does not finish throws.
  template <class T>
  std::shared_ptr<T> ALoadSyncEx(const std::string& key) {
    return Common::Extend::CatalogEx::LoadAsset<T>(key, TrackUnderKey());
  }
  // The same for a new copy of a prefab; AUnload of the key destroys every copy made for it.
  engine::Ref<engine::SceneObject> AInstantiateSyncEx(const std::string& key,
                                                      engine::Transform* parent = nullptr,
                                                      bool inWorldSpace = false);

  // Routines for a routine host. ALoadSync and AInstantiateSync record their handle under the
  // referrer (none: the global list) and hand the callback the result, none after a failure.
  // AInstantiateObjectSync hands over a new copy that belongs to the caller and releases its
  // load at once; a failed load gives nothing to copy, so the callback is not called.
  using ObjectCallback = std::function<void(engine::Ref<engine::Object>)>;
  engine::Routine ALoadSync(std::string path, ObjectCallback callBack, Referrer referrer);
  engine::Routine AInstantiateSync(std::string path, ObjectCallback callBack, Referrer referrer);
  engine::Routine AInstantiateObjectSync(std::string path, ObjectCallback callBack);

  // The older path-based loads: one AssetInfo per path, loading from the path's bundle of the
  // legacy bundle manager or else from the built-in resources. The routines run on the global
  // routine host. An empty path logs an error, calls the callback with none and loads nothing.
  // Each form can hand out the path's record through `info`.
  using LegacyInfoPtr = std::shared_ptr<AssetInfo>;
  using ProgressCallback = AssetInfo::ProgressCallback;
  engine::Ref<engine::Object> Load(const std::string& path, LegacyInfoPtr* info = nullptr);
  void LoadCoroutine(const std::string& path, ObjectCallback callBack,
                     LegacyInfoPtr* info = nullptr);
  void LoadAsync(const std::string& path, ObjectCallback callBack,
                 ProgressCallback progress = nullptr, LegacyInfoPtr* info = nullptr);
  // A new copy of what Load gives (only scene objects copy).
  engine::Ref<engine::Object> LoadInstantiate(const std::string& path);
  // These cast the loaded object to T first, and throw std::bad_cast for an object of another
  // type; the callbacks receive the copy.
  template <class T>
  engine::Ref<T> LoadInstantiate(const std::string& path) {
    return CopyAs<T>(Load(path).Lock(), nullptr);
  }
  template <class T>
  void LoadCoroutineInstantiate(const std::string& path,
                                std::function<void(engine::Ref<T>)> callBack) {
    LoadCoroutine(path, CopyingCallback<T>(std::move(callBack)));
  }
  template <class T>
  void LoadAsyncInstantiate(const std::string& path, std::function<void(engine::Ref<T>)> callBack,
                            ProgressCallback progress = nullptr) {
    LoadAsync(path, CopyingCallback<T>(std::move(callBack)), std::move(progress));
  }
  engine::Dictionary<std::string, LegacyInfoPtr> _dicAssetInfo;

  // Sprite atlases, keyed by kSpriteAtlasKey with the atlas name. Quality levels up to the low
  // level load the name + "_LOW" variant where the catalog has one. With Sync an atlas loads
  // inside the call, recorded under its key; otherwise through the queue, under its name.
  static constexpr const char* kSpriteAtlasKey = "Assets/Res/SpriteAltas/{0}.spriteatlas";
  using AtlasCallback = std::function<void(std::shared_ptr<engine::SpriteAtlas>)>;
  static std::string SpriteAtlasKey(const std::string& atlasName);
  // Each call adds one more subscription to the engine's atlas requests.
  void RegisterSpriteAtlasHandler();
  void LoadSpriteAtlas(AtlasCallback callBack, const std::string& atlasName);
  // Whether any locator of the catalog knows the key, for any type.
  static bool AssetExists(const std::string& key);
  // Queues the plain atlas under its name, whatever the quality level.
  engine::Routine PreloadSpriteAltas(std::string atlasName);
  void SetLowSpriteAtlasQualityLevel(std::int32_t level) { m_lowSpriteAtlasQualityLevel = level; }
  std::int32_t LowQualityAtlasQualityLevel() const { return m_lowSpriteAtlasQualityLevel; }
  void LowQualityAtlasQualityLevel(std::int32_t level) { m_lowSpriteAtlasQualityLevel = level; }
  bool Sync = true;

  // Scenes: neither kind is recorded under a referrer; the caller unloads what it loaded. A
  // scene built into the application that nobody registered gives an invalid operation, and the
  // callback is not called.
  using SceneCallback = std::function<void(const engine::SceneOperation&)>;
  engine::SceneOperation LoadInBuildSceneAsync(const std::string& sceneName,
                                               engine::LoadSceneMode mode,
                                               SceneCallback callBack = nullptr);
  engine::SceneOperation UnloadInBuildSceneAsync(const std::string& sceneName,
                                                 SceneCallback callBack = nullptr);
  engine::AsyncOperationHandle ALoadSceneAsync(const std::string& key, engine::LoadSceneMode mode,
                                               bool activateOnLoad, std::int32_t priority);
  engine::AsyncOperationHandle UnloadSceneAsync(const engine::AsyncOperationHandle& handle,
                                                bool autoReleaseHandle);

  // Catalog work of the update launcher. Each operation that starts a catalog operation
  // subscribes the callback (when given) to its completion, records the handle under the
  // referrer (none: the global list) and returns it; failures are the handle's status.

  // The bundles packed in the application by plain name, built on the first call only: from the
  // catalog text, or without one (or an empty one) from the first location map of the catalog.
  const BundleMap& GetAssetBundleMap(const std::optional<std::string>& catalogText);
  const BundleMap& AssetBundleMap() { return GetAssetBundleMap(std::nullopt); }
  CrcMap& AssetBundleCrcMap() { return m_assetBundleCrcMap; }
  // The catalog's placeholder for the persistent data folder, "/", the cache folder's name, "/".
  static std::string CatalogCacheDataFolder();

  engine::AsyncOperationHandle AutoUpdateInitializeAsync(const Referrer& referrer,
                                                         HandleCallback callBack = nullptr);
  // Value: engine::RuntimeData.
  engine::AsyncOperationHandle ALoadRuntimeData(const Referrer& referrer,
                                                HandleCallback callBack = nullptr);
  // The first catalog location's address with ".json" for ".hash", resolved; none without one.
  static std::optional<std::string> AGetRemoteCatalogUrl(const engine::RuntimeData& runtimeData);
  // Where the catalog of that address is kept: the cache folder + its file name, resolved.
  static std::string AGetCachedCatalogUrl(const std::string& remoteCatalogUrl);
  // GETs the address with ".hash" for ".json". Value: the hash text.
  engine::AsyncOperationHandle CheckCatalog(const std::string& remoteCatalogUrl,
                                            const Referrer& referrer,
                                            HandleCallback callBack = nullptr);
  // Loads the catalog at the path in place of every loaded one; one that does not load leaves
  // them as they were. Value: its std::shared_ptr<engine::ResourceLocationMap>.
  engine::AsyncOperationHandle UpdateCatalogs(const std::string& cachedCatalogPath,
                                              const Referrer& referrer,
                                              HandleCallback callBack = nullptr);
  // The bundles to fetch, first location of each plain name in the map's order, into `out`;
  // returns the one fetch location ("Update Res") that depends on them.
  static std::vector<engine::LocationPtr> CullAndConvertValidKeyList(
      const engine::ResourceLocationMap::Map& map, std::vector<engine::LocationPtr>& out);
  // Value: std::int64_t.
  engine::AsyncOperationHandle GetDownloadSizeAsync(const std::vector<CatalogKey>& keys,
                                                    const Referrer& referrer,
                                                    HandleCallback callBack = nullptr);
  // A key that is no location counts as none.
  engine::AsyncOperationHandle DownloadDependenciesAsync(const std::vector<CatalogKey>& keys,
                                                         const Referrer& referrer,
                                                         HandleCallback callBack = nullptr);
  // Releases itself once done; nothing is recorded.
  engine::AsyncOperationHandle ClearDependencyCacheAsync(
      const std::vector<engine::LocationPtr>& locations);
  engine::AsyncOperationHandle ClearDependencyCacheAsync(const std::vector<CatalogKey>& keys,
                                                         const Referrer& referrer,
                                                         HandleCallback callBack = nullptr);

  void OnUpdate();
  void Reset();
  void AUnload(const Referrer& referrer, bool verbose = false);
  // Releases every recorded handle; records, counts and the path map stay.
  void AUnloadAll();
  void Release(const engine::AsyncOperationHandle& handle);
  void AUnloadUnused();

  // Declared first, so it outlives every list and record it links.
  RecordedHandles::Chain m_handleChain;
  // The handle lists of referrers other than records, which keep their own. Entries stay in
  // place, as the chain links them.
  std::unordered_map<Referrer, RecordedHandles> m_dictObjectAssets;
  std::vector<engine::AsyncOperationHandle> m_listGlobalAssets;
  engine::Dictionary<Referrer, std::vector<AssetInfoPtr>> m_dictReferAssetInfo;
  // Keyed by the record's own key, whose path lives as long as the entry holds the record. The
  // keys are views, so moving entries moves no text.
  engine::FlatDictionary<AssetPathKey, AssetInfoPtr, AssetPathKeyHash, AssetPathKeyEqual>
      m_dictAddressableAssetInfo;
  std::queue<AssetInfoPtr> WaitPool;
  std::shared_ptr<BundleMap> m_assetBundleMap;
  CrcMap m_assetBundleCrcMap;

 protected:
  void Init() override;

 private:
  friend class Common::Template::Singleton<ResManager>;
  ResManager() = default;

  void Request(const std::string& path, const Referrer& referrer, AssetCallback callBack,
               AddressableAssetLoadType loadType);
  bool PushAddressableAssetInfo(const std::string& key, const AssetInfoPtr& info);
  void UnloadAssetInfos(const Referrer& referrer, bool verbose);
  void UnloadHandles(const Referrer& referrer, bool verbose);
  engine::AsyncOperationHandle Track(const engine::AsyncOperationHandle& handle,
                                     const Referrer& referrer, HandleCallback callBack);

  Common::Extend::CatalogEx::TrackCallback TrackUnderKey();
  engine::Routine DeliverWhenDone(engine::AsyncOperationHandle handle, ObjectCallback callBack);
  // A new copy of a scene object; none (and an error line) for a missing object or one the
  // engine cannot copy. The callback, when given, receives the copy.
  engine::Ref<engine::Object> Instantiate(const std::shared_ptr<engine::Object>& object,
                                          const ObjectCallback& callBack = nullptr);

  LegacyInfoPtr GetAssetInfo(const std::string& path, const ObjectCallback& callBack = nullptr);
  template <class T>
  engine::Ref<T> CopyAs(const std::shared_ptr<engine::Object>& object,
                        const std::function<void(engine::Ref<T>)>& callBack) {
    if (object && !std::dynamic_pointer_cast<T>(object)) throw std::bad_cast();
    engine::Ref<engine::Object> copy = Instantiate(object);
    auto typed = std::dynamic_pointer_cast<T>(copy.Lock());
    if (typed && callBack) callBack(engine::Ref<T>(typed));
    return engine::Ref<T>(typed);
  }
  template <class T>
  ObjectCallback CopyingCallback(std::function<void(engine::Ref<T>)> callBack) {
    return [this, callBack = std::move(callBack)](engine::Ref<engine::Object> object) {
      CopyAs<T>(object.Lock(), callBack);
    };
  }

  void OnAtlasRequested(const std::string& atlasName, const AtlasCallback& callBack);
  std::string GetSpriteAtlasName(const std::string& atlasName, int qualityLevel);
  std::int32_t m_lowSpriteAtlasQualityLevel = 1;
};

}  // namespace Common::Utils
