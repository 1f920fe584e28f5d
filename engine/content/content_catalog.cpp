/*
 * Sets up what loads run on (operation queue, load graph, built-in providers, prefab loaders),
 * keeps the registries of providers and locators, and makes operations that need no load. A lookup
 * by key goes through Locate, which LocateAll repeats for each key. Completion callbacks wait in
 * operations_ until a frame hook fires them, and that hook lasts as long as the catalog. Folder
 * paths are built anew on each call from the World's paths, so Bundles can notice that the cache
 * folder has changed.
 */
#include "engine/content/content_catalog.h"

#include "engine/content/asset_loaders.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/load_graph.h"
#include "engine/content/operation_queue.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/providers.h"
#include "engine/content/resources.h"
#include "engine/core/build_settings.h"
#include "engine/core/world.h"

namespace engine {

ContentCatalog::ContentCatalog(World& world)
    : world_(world),
      operations_(std::make_shared<OperationQueue>(world)),
      loads_(std::make_unique<LoadGraph>(*this, world, operations_)) {
  if (auto name = world_.Service<BuildSettings>().Text(kCacheFolderSetting)) {
    // A missing setting keeps the default folder silently; a bad one keeps it too, but with an
    // error in the log.
    if (BundleCache::IsValidName(*name)) {
      cacheFolderName_ = *name;
    } else {
      world_.GetLog().Error(std::string("Build setting ") + kCacheFolderSetting +
                            " is not one folder name; using " + cacheFolderName_);
    }
  }
  // These go in before a caller can add any. GetProvider scans from the back, so a caller's
  // provider hides a built-in one with the same id.
  AddBuiltInProviders(*this);
  RegisterPrefabLoaders(world_.Service<AssetLoaders>());
  hookId_ = world_.AddFrameHook(World::FramePhase::ContentCompletions,
                                [this] { operations_->FireCompletions(); });
}

// The hook captures `this`, so it is removed here, while operations_ still exists.
ContentCatalog::~ContentCatalog() { world_.RemoveFrameHook(hookId_); }

std::string ContentCatalog::RuntimePath() const {
  return world_.GetPaths().streamingAssetsPath + "/aa";
}

std::string ContentCatalog::CachePath() const {
  return world_.GetPaths().persistentDataPath + "/" + cacheFolderName_;
}

BundleCache& ContentCatalog::Bundles() const {
  std::string root = CachePath();
  // A changed root destroys the old cache object, so a reference from an earlier call must not be
  // kept across SetCacheFolderName.
  if (!bundles_ || bundles_->Root() != root) bundles_ = std::make_unique<BundleCache>(root);
  return *bundles_;
}

// Registries.

void ContentCatalog::AddProvider(std::shared_ptr<IResourceProvider> provider) {
  providers_.push_back(std::move(provider));
}

IResourceProvider* ContentCatalog::GetProvider(const std::string& id) const {
  for (auto it = providers_.rbegin(); it != providers_.rend(); ++it) {
    if ((*it)->ProviderId() == id) return it->get();
  }
  return nullptr;
}

void ContentCatalog::AddResourceLocator(std::shared_ptr<IResourceLocator> locator) {
  locators_.push_back(std::move(locator));
}

bool ContentCatalog::Locate(const std::string& key, const std::string& type,
                            std::vector<LocationPtr>& locations) const {
  for (const auto& locator : locators_) {
    if (locator->Locate(key, type, locations)) return true;
  }
  // After a miss the caller's vector is empty, even if it held an earlier key's locations.
  locations.clear();
  return false;
}

std::vector<LocationPtr> ContentCatalog::LocateAll(const std::vector<std::string>& keys) const {
  std::vector<LocationPtr> all;
  std::vector<LocationPtr> found;
  for (const std::string& key : keys) {
    if (Locate(key, "Object", found)) all.insert(all.end(), found.begin(), found.end());
  }
  return all;
}

// Operations that are not loads.

std::shared_ptr<AsyncOperation> ContentCatalog::NewOperation(std::string debugName,
                                                             bool autoRelease) {
  auto operation = operations_->New(std::move(debugName));
  operation->SetAutoRelease(autoRelease);
  return operation;
}

AsyncOperationHandle ContentCatalog::Done(std::string debugName, std::any value) {
  auto operation = NewOperation(std::move(debugName));
  operation->Succeed(nullptr, std::move(value));
  return OperationQueue::HandleOf(std::move(operation));
}

AsyncOperationHandle ContentCatalog::UnloadUnusedAssets() {
  // A World without a Resources service still gets a handle that has succeeded with true.
  if (Resources* resources = world_.FindService<Resources>()) resources->UnloadUnusedAssets();
  return Done("UnloadUnusedAssets", true);
}

}  // namespace engine
