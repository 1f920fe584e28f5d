/*
 * Loads bundle files by path, synchronously or as coroutines, and keeps the loaded bundle in its
 * record. Apart from LoadAsync, the loads take care of the dependencies first, finding their
 * records by name through AssetsBundleManager. m_bIsLoading is shared by all of them: it keeps a
 * second load from starting, and the asynchronous loads wait on it for one already under way.
 * LoadAsyncEx starts the same routine for each dependency not yet loaded, follows their progress
 * objects until all are done, and then opens its own file.
 */
#include "shell/content/asset_bundle_info.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "engine/core/log.h"
#include "shell/content/assets_bundle_manager.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/foundation/reflection_helper.h"

namespace Common::Utils {

namespace {

// Calling an empty std::function throws std::bad_function_call, so optional callbacks go through
// this check.
void Call(const auto& callback, const auto& argument) {
  if (callback) callback(argument);
}

}  // namespace

// The updater captures this object's address and does not keep it alive, so it must not be called
// once the object is gone. LoadAsyncEx meets this by holding both for the length of the load.
AssetBundleInfoLoadResult::AssetBundleInfoLoadResult(std::uint32_t _totalCount,
                                                     UpdateAssetBundleInfoLoadResult& updater)
    : m_totalCount(_totalCount) {
  updater = [this](float progress, std::uint32_t loadedCount, bool isDone,
                   std::shared_ptr<engine::AssetBundle> ab) {
    UpdateProperty(progress, loadedCount, isDone, std::move(ab));
  };
}

// Replaces the whole state on each call: passing no bundle clears one reported earlier, so callers
// hand over all four values every time.
void AssetBundleInfoLoadResult::UpdateProperty(float _progress, std::uint32_t _loadedCount,
                                               bool _isDone,
                                               std::shared_ptr<engine::AssetBundle> _ab) {
  m_progress = _progress;
  m_loadedCount = _loadedCount;
  m_isDone = _isDone;
  m_assetBundle = std::move(_ab);
}

AssetBundleInfo::AssetBundleInfo(std::string path, std::string name)
    : m_name(std::move(name)), m_path(std::move(path)) {}

AssetBundleInfo::AssetBundleInfo(std::string path, std::string name,
                                 std::vector<std::string> dependencies)
    : m_name(std::move(name)),
      m_arrDependencies(std::move(dependencies)),
      m_path(std::move(path)) {}

std::shared_ptr<engine::AssetBundle> AssetBundleInfo::AssetBundle() {
  // While another load runs, this neither waits nor starts a second one; it returns what is
  // stored, which is none until that load has finished. Exceptions from the load pass through to
  // the caller.
  if (!m_assetBundle && !m_bIsLoading) LoadWithDependencies();
  engine::LogInfo(fmt::format("[{0}]: {1} sync load {2}", ReflectionHelper::GetCurrentClassName(),
                              m_path, m_assetBundle ? "success" : "failed"));
  return m_assetBundle;
}

void AssetBundleInfo::LoadWithDependencies() {
  // Set before the dependencies load, so that a cycle ends. If A needs B and B needs A, the inner
  // request for A finds the flag set, gets no bundle, and B's load throws instead of recursing
  // without end.
  m_bIsLoading = true;
  try {
    LoadDependencies();
    m_assetBundle = OpenFile();
    m_bIsLoading = false;
  } catch (const std::exception& failure) {
    // Cleared before the exception goes on; otherwise later calls would take the load as still
    // running, and routines waiting for its end would never resume.
    m_bIsLoading = false;
    engine::LogError(failure.what());
    throw;
  }
}

void AssetBundleInfo::LoadDependencies() {
  // AssetBundle() loads each dependency's own dependencies in turn. The first one that yields no
  // bundle stops the loop, while those loaded before it stay loaded.
  for (const std::string& dependency : m_arrDependencies) {
    if (!AssetsBundleManager::Instance().GetAssetBundleInfo(dependency)->AssetBundle()) {
      throw std::runtime_error(fmt::format("[{0}]: {1} async load dependency failed",
                                           ReflectionHelper::GetCurrentClassName(), m_name));
    }
  }
}

std::shared_ptr<engine::AssetBundle> AssetBundleInfo::OpenFile() const {
  auto bundle = engine::AssetBundle::LoadFromFile(m_path);
  // A file that does not open is logged and becomes a null bundle, not an exception, so the caller
  // must test the result.
  if (bundle) return *bundle;
  engine::LogError(bundle.error().message);
  return nullptr;
}

engine::Routine AssetBundleInfo::LoadCoroutine(BundleCallback _loaded) {
  // Holds the record while the routine is suspended. It requires the record to be owned by a
  // shared_ptr; otherwise shared_from_this throws std::bad_weak_ptr.
  const auto keep = shared_from_this();
  if (!m_assetBundle && !m_bIsLoading) {
    LoadWithDependencies();
    engine::LogInfo(fmt::format("[{0}]: {1} coroutine load success",
                                ReflectionHelper::GetCurrentClassName(), m_name));
    co_await engine::NextFrame();
  }
  // The bundle may be none here: when the file did not open, or when a load elsewhere was still
  // running.
  Call(_loaded, m_assetBundle);
  co_await engine::NextFrame();
}

engine::Routine AssetBundleInfo::LoadAsync(BundleCallback _loaded, RequestCallback _progress) {
  const auto keep = shared_from_this();
  if (m_assetBundle) {
    Call(_loaded, m_assetBundle);
    co_return;
  }
  if (m_bIsLoading) {
    co_await UntilLoadEnds();
    Call(_loaded, m_assetBundle);
    co_return;
  }
  // No frame passes between the test of the flag and this line, so two routines taking turns on
  // the host cannot both start a request.
  m_bIsLoading = true;
  const auto request = engine::AssetBundle::LoadFromFileAsync(m_path);
  while (!request.IsDone()) {
    Call(_progress, request);
    co_await engine::NextFrame();
  }
  // Reports once more after the loop, so the callback sees the finished request even if it was
  // done before the first frame.
  Call(_progress, request);
  m_assetBundle = request.Result();
  m_bIsLoading = false;
  engine::LogInfo(fmt::format("[{0}]: {1} async load success!",
                              ReflectionHelper::GetCurrentClassName(), m_name));
  Call(_loaded, m_assetBundle);
}

engine::Routine AssetBundleInfo::LoadAsyncEx(ResultCallback _rt, BundleCallback _loaded,
                                             ResultCallback _progress) {
  const auto keep = shared_from_this();
  // Read before the flag is set below; afterwards this load could not be told from another one.
  const bool otherLoadUnderWay = m_bIsLoading;
  const auto total = static_cast<std::uint32_t>(m_arrDependencies.size());
  AssetBundleInfoLoadResult::UpdateAssetBundleInfoLoadResult update;
  const auto r = std::make_shared<AssetBundleInfoLoadResult>(total, update);
  m_bIsLoading = true;
  // Runs before the first suspension and also when another load is under way, so whoever waits for
  // the progress object gets one either way.
  Call(_rt, r);
  if (otherLoadUnderWay) {
    co_await WaitForOtherLoad(r, update, std::move(_loaded), std::move(_progress));
    co_return;
  }

  // Dependencies that load here report through their own progress objects; loaded ones have
  // none and count as loaded.
  std::vector<std::shared_ptr<AssetBundleInfoLoadResult>> dependencies;
  // Counts the shares of the total progress: one for this bundle's own file and one for each
  // dependency that has to load here.
  std::uint32_t weight = 1;
  for (const std::string& name : m_arrDependencies) {
    const auto dependency = AssetsBundleManager::Instance().GetAssetBundleInfo(name);
    if (dependency->IsValid()) {
      dependencies.push_back(nullptr);
      co_await engine::NextFrame();
      continue;
    }
    const auto arrived = StartDependencyLoad(*dependency);
    // Waits only for the progress object, not for the dependency's bundle, so the dependency loads
    // overlap.
    co_await UntilArrived(arrived);
    dependencies.push_back(*arrived);
    ++weight;
    co_await engine::NextFrame();
  }
  std::uint32_t loadedCount = 0;
  while (loadedCount < total) {
    loadedCount = 0;
    float sum = 0;
    for (const auto& dependency : dependencies) {
      // Done includes a dependency that ended without a bundle. It counts too, so the loop can end
      // and this bundle's own file is still tried.
      if (!dependency || dependency->IsDone()) ++loadedCount;
      if (dependency) sum += dependency->Progress();
    }
    // With two dependencies loading, weight is 3. At progress 1 and 0.5 the sum is 1.5 and the
    // total 0.5; once both reach 1 it is 2/3, and the last third is left for the bundle's own
    // file.
    update(sum / static_cast<float>(weight), loadedCount, false, nullptr);
    Call(_progress, r);
    co_await engine::NextFrame();
  }

  const auto request = engine::AssetBundle::LoadFromFileAsync(m_path);
  while (!request.IsDone()) {
    // Continues from the dependencies' share: with weight 3 and the request at 0.5, this is (3 - 1
    // + 0.5) / 3, about 0.83.
    const float p = (static_cast<float>(weight) - 1 + request.Progress()) / weight;
    engine::LogInfo(fmt::format("[{0}]: {1} async load progress is {2}",
                                ReflectionHelper::GetCurrentClassName(), m_name, p));
    update(p, loadedCount, false, request.Result());
    Call(_progress, r);
    co_await engine::NextFrame();
  }
  // Cleared before the result is examined, so the throw below cannot leave it set. No frame passes
  // before the bundle is stored, so waiting routines see both changes together.
  m_bIsLoading = false;
  if (!request.Result()) {
    // Marks the load as done at its last progress value before throwing, since a parent load
    // polling this object would otherwise wait forever. The loaded callback is not called.
    update(r->Progress(), loadedCount, true, nullptr);
    Call(_progress, r);
    throw std::runtime_error(fmt::format("[{0}]: {1} async load failed",
                                         ReflectionHelper::GetCurrentClassName(), m_name));
  }
  m_assetBundle = request.Result();
  update(1, total, true, m_assetBundle);
  Call(_progress, r);
  Call(_loaded, m_assetBundle);
  engine::LogInfo(fmt::format("[{0}]: {1} async load success!",
                              ReflectionHelper::GetCurrentClassName(), m_name));
  co_await engine::NextFrame();
}

// Coroutine bodies of this compiler mishandle lambdas with captures, so these are made here.
AssetBundleInfo::ArrivingResult AssetBundleInfo::StartDependencyLoad(AssetBundleInfo& dependency) {
  // A shared slot that stays null until the dependency hands over its progress object. The
  // callback and the waiting routine both own it, so neither depends on the other's lifetime.
  auto arrived = std::make_shared<std::shared_ptr<AssetBundleInfoLoadResult>>();
  CoroutineController::Instance().StartRoutine(dependency.LoadAsyncEx(
      [arrived](std::shared_ptr<AssetBundleInfoLoadResult> result) {
        *arrived = std::move(result);
      },
      nullptr, nullptr));
  return arrived;
}

engine::WaitAwaiter AssetBundleInfo::UntilArrived(ArrivingResult arrived) {
  return engine::Until([arrived] { return *arrived != nullptr; });
}

engine::WaitAwaiter AssetBundleInfo::UntilLoadEnds() {
  // Captures the bare object; the routines that wait on this hold the record through their own
  // shared pointer.
  return engine::Until([this] { return !m_bIsLoading; });
}

engine::Routine AssetBundleInfo::WaitForOtherLoad(
    std::shared_ptr<AssetBundleInfoLoadResult> r,
    AssetBundleInfoLoadResult::UpdateAssetBundleInfoLoadResult update, BundleCallback _loaded,
    ResultCallback _progress) {
  co_await UntilLoadEnds();
  // The progress object is new and was never updated, so after a failed load it reports 0, and
  // after a successful one 1. It is marked done in both cases.
  update(m_assetBundle ? 1.0f : r->Progress(), 0, true, m_assetBundle);
  Call(_progress, r);
  // Called only with a bundle, unlike in LoadAsync, where a waiting caller also receives none.
  if (m_assetBundle) Call(_loaded, m_assetBundle);
}

}  // namespace Common::Utils
