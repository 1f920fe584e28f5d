#pragma once

#include <memory>
#include <queue>
#include <string>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/dictionary.h"
#include "shell/content/addressable_asset_info.h"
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

  void OnUpdate();
  void Reset();
  void AUnload(const Referrer& referrer, bool verbose = false);
  // Releases every recorded handle; records, counts and the path map stay.
  void AUnloadAll();
  void Release(const engine::AsyncOperationHandle& handle);
  void AUnloadUnused();

  // Every record keys its own handles here and leaves when released, so entries go one by one.
  engine::StableDictionary<Referrer, std::vector<engine::AsyncOperationHandle>> m_dictObjectAssets;
  std::vector<engine::AsyncOperationHandle> m_listGlobalAssets;
  engine::Dictionary<Referrer, std::vector<AssetInfoPtr>> m_dictReferAssetInfo;
  engine::Dictionary<std::string, AssetInfoPtr> m_dictAddressableAssetInfo;
  std::queue<AssetInfoPtr> WaitPool;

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
};

}  // namespace Common::Utils
