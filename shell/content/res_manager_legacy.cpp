// The resource manager's older path-based loads, through one AssetInfo record per path.
#include <utility>

#include "engine/core/log.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/coroutine_controller.h"

namespace Common::Utils {

namespace {

// Serves path-based loads through records shared per path. The loads fetch a record from
// GetAssetInfo, pass it out through info when asked, and leave the work to the record, either
// inside the call or as a routine started here. An empty path gives no record, so nothing is
// started.
void StartOnGlobalHost(engine::Routine routine) {
  CoroutineController::Instance().StartRoutine(std::move(routine));
}

}  // namespace

ResManager::LegacyInfoPtr ResManager::GetAssetInfo(const std::string& path,
                                                   const ObjectCallback& callBack) {
  if (path.empty()) {
    engine::LogError("[GetAssetInfo Error]null _path name!!!");
    if (callBack) callBack({});
    return nullptr;
  }
  // A reference into the map, so filling it below stores the record. Loading one path twice gives
  // the same record with RefCount 2.
  LegacyInfoPtr& info = _dicAssetInfo[path];
  if (!info) {
    info = std::make_shared<AssetInfo>();
    info->Path = path;
  }
  ++info->RefCount;
  return info;
}

engine::Ref<engine::Object> ResManager::Load(const std::string& path, LegacyInfoPtr* info) {
  LegacyInfoPtr found = GetAssetInfo(path);
  if (info) *info = found;
  return found ? engine::Ref<engine::Object>(found->AssetObject()) : engine::Ref<engine::Object>();
}

void ResManager::LoadCoroutine(const std::string& path, ObjectCallback callBack,
                               LegacyInfoPtr* info) {
  // GetAssetInfo answers callBack itself for an empty path; otherwise the callback is moved into
  // the routine below.
  LegacyInfoPtr found = GetAssetInfo(path, callBack);
  if (info) *info = found;
  if (found) StartOnGlobalHost(found->GetCoroutineObject(std::move(callBack)));
}

void ResManager::LoadAsync(const std::string& path, ObjectCallback callBack,
                           ProgressCallback progress, LegacyInfoPtr* info) {
  LegacyInfoPtr found = GetAssetInfo(path, callBack);
  if (info) *info = found;
  if (found) StartOnGlobalHost(found->GetAsyncObject(std::move(callBack), std::move(progress)));
}

engine::Ref<engine::Object> ResManager::LoadInstantiate(const std::string& path) {
  // A failed load locks to null, which Instantiate logs and turns into an empty reference.
  return Instantiate(Load(path).Lock());
}

}  // namespace Common::Utils
