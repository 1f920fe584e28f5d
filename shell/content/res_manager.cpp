/*
 * Shares one record per path among its requests and releases what each referrer had recorded.
 * Request finds or creates the record, counts it under the referrer, then answers at once or
 * queues it in WaitPool, from which OnUpdate starts the loads. Direct loads bypass the records and
 * put their handles in the referrer's list or the global one. Releases can call back into the
 * manager, so the unload paths take their lists out of the maps before walking them.
 */
#include "shell/content/res_manager.h"

#include <utility>

#include "engine/content/content_catalog.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/world.h"

namespace Common::Utils {

namespace {

// Looked up on each call, so it follows the current world.
engine::ContentCatalog& Catalog() {
  return engine::World::Current().Service<engine::ContentCatalog>();
}

}  // namespace

void ResManager::Init() {
  // Each destroyed list unlinks itself, which leaves no chain pointer into the map.
  m_dictObjectAssets.clear();
  m_listGlobalAssets = {};
  _dicAssetInfo = {};
  RegisterSpriteAtlasHandler();
}

void ResManager::LuaAPI_ALoadSync(const std::string& path, const Referrer& referrer,
                                  HandleCallback callBack) {
  Request(path, referrer, std::move(callBack), AddressableAssetLoadType::LoadAsset);
}

void ResManager::LuaAPI_AInstantiateSync(const std::string& path, const Referrer& referrer,
                                         HandleCallback callBack) {
  Request(path, referrer, std::move(callBack), AddressableAssetLoadType::LoadInstantiate);
}

void ResManager::LuaAPI_AInstantiateObjectSync(const std::string& path, CopyCallback callBack) {
  // StrNoRefer is an ordinary text, not the empty referrer, so the record is counted and AUnload
  // of "NoRefer" takes that count back.
  LuaAPI_AInstantiateObjectASync(path, StrNoRefer, std::move(callBack));
}

void ResManager::LuaAPI_AInstantiateObjectASync(const std::string& path, const Referrer& referrer,
                                                CopyCallback callBack) {
  Request(path, referrer, std::move(callBack), AddressableAssetLoadType::LoadAssetInstantiate);
}

void ResManager::AInstantiateObjectAsync(const std::string& path, CopyCallback callBack) {
  LuaAPI_AInstantiateObjectSync(path, std::move(callBack));
}

void ResManager::ALoadAsync(const std::string& path, const Referrer& referrer,
                            HandleCallback callBack) {
  // An empty path ends here without the callback being called; the LuaAPI_ forms make no such
  // check.
  if (!path.empty()) LuaAPI_ALoadSync(path, referrer, std::move(callBack));
}

void ResManager::AInstantiateAsync(const std::string& path, const Referrer& referrer,
                                   HandleCallback callBack) {
  if (!path.empty()) LuaAPI_AInstantiateSync(path, referrer, std::move(callBack));
}

engine::AsyncOperationHandle ResManager::ALoadAsync(const std::string& path,
                                                    const Referrer& referrer) {
  if (path.empty()) return {};
  engine::AsyncOperationHandle handle = Catalog().LoadAssetAsync(path);
  CreateReference(handle, referrer);
  return handle;
}

void ResManager::CreateReference(const engine::AsyncOperationHandle& handle,
                                 const Referrer& referrer) {
  if (referrer.IsEmpty()) {
    // AUnload does not touch this list; AUnloadAll releases it.
    m_listGlobalAssets.push_back(handle);
  } else {
    m_dictObjectAssets[referrer].Add(m_handleChain, handle);
  }
}

void ResManager::CreateReference(const AssetInfoPtr& info, const Referrer& referrer) {
  if (!info || referrer.IsEmpty()) return;
  // Repeats are kept on purpose of the count: two requests by one referrer add two entries and two
  // counts, and one AUnload takes both back.
  m_dictReferAssetInfo[referrer].push_back(info);
  info->IncrRefCount();
}

void ResManager::OnUpdate() {
  // With 250 records waiting and none added, three calls start 100, 100 and 50.
  for (int taken = 0; taken < kMaxLoadsPerUpdate && !WaitPool.empty(); ++taken) {
    // Popped before the load runs, so a load that makes new requests finds the queue consistent. A
    // record queued by several requests comes up once for each.
    AssetInfoPtr info = std::move(WaitPool.front());
    WaitPool.pop();
    info->ExecuteLoad();
  }
}

// Only the queue is emptied. The path map keeps the records, and a later request for an unfinished
// one queues it again.
void ResManager::Reset() { WaitPool = {}; }

void ResManager::AUnload(const Referrer& referrer, bool verbose) {
  if (verbose) engine::LogInfo("AUnload Enter: " + referrer.ToString());
  UnloadAssetInfos(referrer, verbose);
  UnloadHandles(referrer, verbose);
}

void ResManager::AUnloadAll() {
  // Taken out first, so a provider's release that calls back in finds the lists already empty.
  const auto referrers = std::exchange(m_dictObjectAssets, {});
  // Moving the map left its nodes in place, so the chain's links still hold. Going through the
  // chain also reaches the lists that records keep themselves, which are not in the map.
  for (RecordedHandles::Taken& taken : m_handleChain.TakeAll()) ReleaseEach(taken.handles);
  std::vector<engine::AsyncOperationHandle> global = std::exchange(m_listGlobalAssets, {});
  ReleaseEach(global);
}

void ResManager::Release(const engine::AsyncOperationHandle& handle) { handle.Release(); }

void ResManager::AUnloadUnused() { Catalog().UnloadUnusedAssets(); }

void ResManager::Request(const std::string& path, const Referrer& referrer, AssetCallback callBack,
                         AddressableAssetLoadType loadType) {
  AssetInfoPtr info;
  const AssetPathKey key(path);
  if (auto found = m_dictAddressableAssetInfo.find(key);
      found != m_dictAddressableAssetInfo.end()) {
    info = found->second;
    info->CallBacks.push_back(std::move(callBack));
  } else {
    info = std::make_shared<AddressableAssetInfo>(key, std::move(callBack));
    // Uses the record's key rather than the local one, since the map's keys are views and must not
    // outlast their text.
    m_dictAddressableAssetInfo.emplace(info->Key(), info);
  }
  info->LoadType = loadType;
  // Counted before the callback can run, so an AUnload made from inside it finds this reference.
  CreateReference(info, referrer);
  if (info->IsDone()) {
    // The callback may unload the record's entry; the local pointer keeps the record alive until
    // this returns.
    info->ExecuteCallback();
  } else {
    PushAddressableAssetInfo(path, info);
  }
}

bool ResManager::PushAddressableAssetInfo(const std::string&, const AssetInfoPtr& info) {
  WaitPool.push(info);
  return true;
}

void ResManager::UnloadAssetInfos(const Referrer& referrer, bool verbose) {
  auto found = m_dictReferAssetInfo.find(referrer);
  if (found == m_dictReferAssetInfo.end()) return;
  if (verbose) engine::LogInfo("AUnload Found : " + referrer.ToString() + " in assetInfoList");
  // Taken out: releasing a record's handles can call back in (a script's clean-up), which edits
  // the maps. Whatever is counted under the referrer meanwhile goes with its entry below, as it
  // would from the list.
  std::vector<AssetInfoPtr> infos = std::move(found.value());
  for (AssetInfoPtr& taken : infos) {
    // A record nothing else holds goes at the end of its turn, while it is still at hand.
    const AssetInfoPtr info = std::move(taken);
    info->DecrRefCount();
    // Searched afresh for each record, as an earlier release may have changed the map.
    auto current = m_dictAddressableAssetInfo.find(info->Key());
    // A record counted twice for one referrer and once for another goes from 3 to 1 when the first
    // unloads, and its entry stays until the second does.
    if (current != m_dictAddressableAssetInfo.end() && current->second->RefCount() <= 0) {
      // Nothing walks these two maps in order, so an entry can go without moving the others.
      m_dictAddressableAssetInfo.unordered_erase(current);
    }
  }
  // Erased by key because a release that called back in may have made `found` stale.
  m_dictReferAssetInfo.unordered_erase(referrer);
}

void ResManager::UnloadHandles(const Referrer& referrer, bool verbose) {
  auto found = m_dictObjectAssets.find(referrer);
  if (found == m_dictObjectAssets.end()) return;
  if (verbose) engine::LogInfo("AUnload Found2 : " + referrer.ToString() + " in handleList");
  // Taken out before any release can call back in.
  RecordedHandles::Taken taken = found->second.Take();
  ReleaseEach(taken.handles, [&](const engine::AsyncOperationHandle& handle) {
    if (verbose) {
      engine::LogInfo("AUnload Found22 : " + referrer.ToString() + " ## " +
                      engine::BoolText(handle.IsValid()));
    }
  });
  // By key again: a nested AUnload of this referrer may already have erased the entry, and then
  // this does nothing.
  m_dictObjectAssets.erase(referrer);
}

}  // namespace Common::Utils
