/*
 * Turns an asset path into a loaded object, asking the bundles first and the built-in resources
 * second, and keeps the result in the record for later calls. Both sources store through Keep, and
 * the coroutine forms hand the object out through Deliver. The synchronous access starts nothing
 * while m_bIsLoading is set and then returns what is stored, possibly none.
 */
#include "shell/content/asset_info.h"

#include <exception>
#include <utility>

#include "engine/content/prefab_asset.h"
#include "engine/content/resources.h"
#include "engine/core/log.h"
#include "engine/core/text.h"
#include "engine/core/world.h"
#include "shell/content/assets_bundle_manager.h"

namespace Common::Utils {

namespace {

constexpr const char* kResourcesFolder = "Resources/";

// Looked up on each call, so the resources belong to the World that is current at that moment.
engine::Resources& BuiltIn() { return engine::World::Current().Service<engine::Resources>(); }

engine::WaitAwaiter UntilSet(std::shared_ptr<bool> flag) {
  return engine::Until([flag] { return *flag; });
}

}  // namespace

std::shared_ptr<engine::Object> AssetInfo::AssetObject() {
  if (!m_object && !m_bIsLoading) {
    m_bIsLoading = true;
    try {
      if (Path.find(kResourcesFolder) != std::string::npos) {
        // The shortened path is written back to the record, so Path reads differently after the
        // first access.
        Path = engine::ReplaceAll(Path, kResourcesFolder, "");
      } else {
        Keep(AssetsBundleManager::Instance().LoadAssetSync(Path));
      }
      // Reached for a built-in path and for a bundle load that gave nothing. An exception from the
      // bundle load skips it.
      if (!m_object) Keep(BuiltIn().Load(Path));
    } catch (const std::exception& failure) {
      engine::LogError(failure.what());
    }
    m_bIsLoading = false;
  }
  return m_object;
}

engine::Routine AssetInfo::GetCoroutineObject(ObjectCallback _loaded) {
  const auto keep = shared_from_this();
  if (!m_object && !m_bIsLoading) {
    // The result can be ignored, because Deliver reads the object this call stored.
    AssetObject();
    co_await engine::NextFrame();
  }
  Deliver(_loaded);
  co_await engine::NextFrame();
}

engine::Routine AssetInfo::GetAsyncObject(ObjectCallback _loaded, ProgressCallback _progress) {
  const auto keep = shared_from_this();
  if (m_object) {
    Deliver(_loaded);
    co_return;
  }
  m_bIsLoading = true;
  // Resumes when the bundle attempt has ended, whether or not it stored an object; the test below
  // tells which.
  co_await UntilSet(StartBundleAttempt(_progress));
  if (m_object) {
    Deliver(_loaded);
    m_bIsLoading = false;
    co_return;
  }
  const engine::ResourceRequest request = BuiltIn().LoadAsync(Path);
  while (!request.IsDone()) {
    if (_progress) _progress(request.Progress());
    co_await engine::NextFrame();
  }
  if (_progress) _progress(request.Progress());
  // Keep ignores a null asset, so when both sources fail, Deliver passes on an empty reference.
  Keep(request.Asset());
  m_bIsLoading = false;
  Deliver(_loaded);
}

// Coroutine bodies of this compiler mishandle lambdas with captures, so the callbacks are made
// here.
std::shared_ptr<bool> AssetInfo::StartBundleAttempt(const ProgressCallback& _progress) {
  // Shared with the callback, which may run after this function has returned. The callback also
  // uses the bare object, which GetAsyncObject keeps alive while it waits for the flag.
  auto finished = std::make_shared<bool>(false);
  try {
    AssetsBundleManager::Instance().LoadAssetAsync(
        Path,
        [this, finished](std::shared_ptr<engine::Asset> asset) {
          Keep(std::move(asset));
          *finished = true;
        },
        _progress);
  } catch (const std::exception& failure) {
    // Nothing will report back, so the built-in resources are tried at once.
    engine::LogError(failure.what());
    *finished = true;
  }
  return finished;
}

void AssetInfo::Keep(std::shared_ptr<engine::Asset> asset) {
  if (!asset) return;
  auto prefab = std::dynamic_pointer_cast<engine::PrefabAsset>(asset);
  // A prefab is represented by its root scene object, any other asset by itself.
  m_object = prefab ? std::static_pointer_cast<engine::Object>(prefab->Root().Lock())
                    : std::static_pointer_cast<engine::Object>(asset);
  // Owning the prefab as well keeps it loaded for as long as its root is in use here.
  m_asset = std::move(asset);
}

void AssetInfo::Deliver(const ObjectCallback& _loaded) const {
  if (_loaded) _loaded(engine::Ref<engine::Object>(m_object));
}

}  // namespace Common::Utils
