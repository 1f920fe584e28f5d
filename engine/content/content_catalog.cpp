#include "engine/content/content_catalog.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/content/asset_loaders.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/catalog_data.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/prefab_format.h"
#include "engine/content/providers.h"
#include "engine/core/build_settings.h"
#include "engine/core/scene_object.h"
#include "engine/core/world.h"

namespace engine {

struct ContentCatalog::Provision {
  std::string key;
  LocationPtr location;
  std::string type;
  int refCount = 0;
  bool done = false;
  bool success = false;
  bool abandoned = false;  // released before it finished
  bool providerStarted = false;
  std::any result;
  std::string error;
  IResourceProvider* provider = nullptr;
  std::vector<std::shared_ptr<Provision>> dependencies;
  size_t pendingDependencies = 0;
  std::vector<std::function<void()>> onDone;
};

ContentCatalog::ContentCatalog(World& world) : world_(world) {
  if (auto name = world_.Service<BuildSettings>().Text(kCacheFolderSetting)) {
    if (BundleCache::IsValidName(*name)) {
      cacheFolderName_ = *name;
    } else {
      world_.GetLog().Error(std::string("Build setting ") + kCacheFolderSetting +
                            " is not one folder name; using " + cacheFolderName_);
    }
  }
  AddBuiltInProviders(*this);
  RegisterPrefabLoaders(world_.Service<AssetLoaders>());
  hookId_ =
      world_.AddFrameHook(World::FramePhase::ContentCompletions, [this] { FireCompletions(); });
}

ContentCatalog::~ContentCatalog() {
  world_.RemoveFrameHook(hookId_);
  // Unfinished operations wait in their provisions; let both go.
  for (auto& [key, provision] : provisions_) provision->onDone.clear();
  abandoned_.clear();
}

std::string ContentCatalog::RuntimePath() const {
  return world_.GetPaths().streamingAssetsPath + "/aa";
}

std::string ContentCatalog::CachePath() const {
  return world_.GetPaths().persistentDataPath + "/" + cacheFolderName_;
}

BundleCache& ContentCatalog::Bundles() const {
  std::string root = CachePath();
  if (!bundles_ || bundles_->Root() != root) bundles_ = std::make_unique<BundleCache>(root);
  return *bundles_;
}

void ContentCatalog::SetPlaceholder(const std::string& name, std::string value) {
  placeholders_[name] = std::move(value);
}

std::string ContentCatalog::ResolvePlaceholders(const std::string& text) const {
  std::string resolved;
  size_t at = 0;
  while (at < text.size()) {
    size_t open = text.find('{', at);
    size_t close = open == std::string::npos ? open : text.find('}', open);
    if (close == std::string::npos) {
      resolved += text.substr(at);
      break;
    }
    std::string name = text.substr(open + 1, close - open - 1);
    resolved += text.substr(at, open - at);
    if (auto found = placeholders_.find(name); found != placeholders_.end()) {
      resolved += found->second;
    } else if (name == kRuntimePathName) {
      resolved += RuntimePath();
    } else if (name == kPersistentDataPathName) {
      resolved += world_.GetPaths().persistentDataPath;
    } else {
      resolved += text.substr(open, close - open + 1);
    }
    at = close + 1;
  }
  return resolved;
}

std::string ContentCatalog::TransformInternalId(const IResourceLocation& location) const {
  return ResolvePlaceholders(transform_ ? transform_(location) : location.InternalId());
}

bool ContentCatalog::IsRemote(const std::string& path) {
  return path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0;
}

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

// Operations and their completion callbacks.

std::shared_ptr<AsyncOperation> ContentCatalog::NewOperation(std::string debugName) {
  auto operation = std::make_shared<AsyncOperation>();
  operation->world = &world_;
  operation->debugName = std::move(debugName);
  return operation;
}

void ContentCatalog::Succeed(const std::shared_ptr<AsyncOperation>& operation,
                             std::shared_ptr<Object> object, std::any value) {
  operation->object = std::move(object);
  operation->value = std::move(value);
  operation->status = AsyncOperationStatus::Succeeded;
  operation->done = true;
  QueueCallbacks(operation);
}

void ContentCatalog::Fail(const std::shared_ptr<AsyncOperation>& operation, std::string error) {
  operation->error = std::move(error);
  operation->status = AsyncOperationStatus::Failed;
  operation->done = true;
  QueueCallbacks(operation);
}

void ContentCatalog::QueueCallbacks(const std::shared_ptr<AsyncOperation>& operation) {
  for (auto& callback : operation->waiting) operation->due.push_back(std::move(callback));
  operation->waiting.clear();
  if (!operation->due.empty() || operation->autoRelease) dueOperations_.push_back(operation);
}

void ContentCatalog::FireCompletions() {
  auto batch = std::move(dueOperations_);
  dueOperations_.clear();
  for (const auto& operation : batch) {
    auto due = std::move(operation->due);
    operation->due.clear();
    AsyncOperationHandle handle(operation);
    for (auto& callback : due) {
      if (!operation->valid) break;
      world_.Guarded([&] { callback(handle); });
    }
    if (operation->autoRelease && operation->due.empty()) Release(handle);
  }
}

void ContentCatalog::Release(const AsyncOperationHandle& handle) {
  const auto& operation = handle.Operation();
  if (!operation || !operation->valid) return;
  operation->valid = false;
  operation->due.clear();
  operation->waiting.clear();
  if (auto release = std::move(operation->onRelease)) world_.Guarded(release);
}

// Provisions: one per location and type, shared by every operation that needs it.

std::shared_ptr<ContentCatalog::Provision> ContentCatalog::Provide(const LocationPtr& location,
                                                                   const std::string& type) {
  std::string key = location->ProviderId() + "\n" + location->InternalId() + "\n" +
                    location->PrimaryKey() + "\n" + type + "\n" +
                    std::to_string(location->DependencyHashCode());
  if (auto found = provisions_.find(key); found != provisions_.end()) {
    ++found->second->refCount;
    return found->second;
  }
  auto provision = std::make_shared<Provision>();
  provision->key = key;
  provision->location = location;
  provision->type = type;
  provision->refCount = 1;
  provisions_[key] = provision;
  StartProvision(provision);
  return provision;
}

void ContentCatalog::StartProvision(const std::shared_ptr<Provision>& provision) {
  for (const LocationPtr& dependency : provision->location->Dependencies()) {
    provision->dependencies.push_back(Provide(dependency, dependency->ResourceType()));
  }
  auto runProvider = [this, weak = std::weak_ptr<Provision>(provision)] {
    auto provision = weak.lock();
    if (!provision || provision->done) return;
    if (provision->abandoned) {
      FinishProvision(provision, {}, false, "Released before it loaded");
      return;
    }
    for (const auto& dependency : provision->dependencies) {
      if (!dependency->success) {
        FinishProvision(
            provision, {}, false,
            "Dependency failed for " + provision->location->ToString() + ": " + dependency->error);
        return;
      }
    }
    provision->provider = GetProvider(provision->location->ProviderId());
    if (!provision->provider) {
      FinishProvision(provision, {}, false,
                      "No provider '" + provision->location->ProviderId() + "' for " +
                          provision->location->ToString());
      return;
    }
    std::vector<std::any> results;
    for (const auto& dependency : provision->dependencies) results.push_back(dependency->result);
    provision->providerStarted = true;
    ProvideHandle handle(*this, provision->location, provision->type, std::move(results),
                         [this, weak](std::any result, bool success, std::string error) {
                           if (auto held = weak.lock()) {
                             FinishProvision(held, std::move(result), success, std::move(error));
                           }
                         });
    try {
      provision->provider->Provide(handle);
    } catch (const std::exception& error) {
      handle.Complete({}, false, error.what());
    }
  };
  for (const auto& dependency : provision->dependencies) {
    if (dependency->done) continue;
    ++provision->pendingDependencies;
    dependency->onDone.push_back([weak = std::weak_ptr<Provision>(provision), runProvider] {
      auto held = weak.lock();
      if (held && --held->pendingDependencies == 0) runProvider();
    });
  }
  if (provision->pendingDependencies == 0) runProvider();
}

void ContentCatalog::FinishProvision(const std::shared_ptr<Provision>& provision, std::any result,
                                     bool success, std::string error) {
  provision->done = true;
  provision->success = success;
  provision->result = std::move(result);
  provision->error = std::move(error);
  if (provision->abandoned) {
    std::erase(abandoned_, provision);
    provision->refCount = 1;
    provision->abandoned = false;
    ReleaseProvision(provision);
    return;
  }
  auto onDone = std::move(provision->onDone);
  provision->onDone.clear();
  for (auto& callback : onDone) callback();
}

void ContentCatalog::ReleaseProvision(const std::shared_ptr<Provision>& provision) {
  if (--provision->refCount > 0) return;
  if (auto found = provisions_.find(provision->key);
      found != provisions_.end() && found->second == provision) {
    provisions_.erase(found);
  }
  if (!provision->done && provision->providerStarted) {
    // Its provider still answers; what it hands over is released then.
    provision->abandoned = true;
    provision->onDone.clear();
    abandoned_.push_back(provision);
    return;
  }
  if (!provision->done) {
    // Still waiting for its dependencies: it will never run.
    provision->abandoned = true;
    provision->onDone.clear();
  }
  if (provision->success && provision->provider) {
    world_.Guarded([&] { provision->provider->Release(*provision->location, provision->result); });
  }
  provision->result.reset();
  auto dependencies = std::move(provision->dependencies);
  provision->dependencies.clear();
  for (const auto& dependency : dependencies) ReleaseProvision(dependency);
}

AsyncOperationHandle ContentCatalog::Wrap(
    const std::shared_ptr<Provision>& provision, std::string debugName,
    std::function<void(const std::shared_ptr<AsyncOperation>&, const std::shared_ptr<Provision>&)>
        onDone) {
  auto operation = NewOperation(std::move(debugName));
  operation->onRelease = [this, provision] { ReleaseProvision(provision); };
  // The operation lives until it is released, whether or not anyone keeps its handle.
  auto finish = [this, operation, weakProvision = std::weak_ptr<Provision>(provision), onDone] {
    auto provision = weakProvision.lock();
    if (!provision || !operation->valid) return;
    if (!provision->success) {
      Fail(operation, provision->error);
      return;
    }
    onDone(operation, provision);
  };
  if (provision->done) {
    finish();
  } else {
    provision->onDone.push_back(finish);
  }
  return AsyncOperationHandle(operation);
}

namespace {

std::shared_ptr<Object> AsObject(const std::any& result) {
  if (const auto* object = std::any_cast<std::shared_ptr<Object>>(&result)) return *object;
  return nullptr;
}

}  // namespace

AsyncOperationHandle ContentCatalog::ProvideResource(const LocationPtr& location,
                                                     const std::string& type) {
  return Wrap(Provide(location, type), location->PrimaryKey(),
              [this](const auto& operation, const auto& provision) {
                std::shared_ptr<Object> object = AsObject(provision->result);
                Succeed(operation, object, object ? std::any() : provision->result);
              });
}

AsyncOperationHandle ContentCatalog::LoadAssetAsync(const LocationPtr& location,
                                                    const std::string& type) {
  return ProvideResource(location, type);
}

AsyncOperationHandle ContentCatalog::LoadAssetAsync(const std::string& key,
                                                    const std::string& type) {
  std::vector<LocationPtr> locations;
  if (!Locate(key, type, locations)) {
    auto operation = NewOperation(key);
    Fail(operation, "No location found for key '" + key + "' of type " + type);
    return AsyncOperationHandle(operation);
  }
  return LoadAssetAsync(locations.front(), type);
}

AsyncOperationHandle ContentCatalog::InstantiateAsync(const std::string& key, Transform* parent,
                                                      bool inWorldSpace) {
  std::vector<LocationPtr> locations;
  if (!Locate(key, kSceneObjectType, locations)) {
    auto operation = NewOperation(key);
    Fail(operation, "No prefab found for key '" + key + "'");
    return AsyncOperationHandle(operation);
  }
  return InstantiateAsync(locations.front(), parent, inWorldSpace);
}

AsyncOperationHandle ContentCatalog::InstantiateAsync(const LocationPtr& location,
                                                      Transform* parent, bool inWorldSpace) {
  Ref<Transform> parentRef(parent);
  const bool hasParent = parent != nullptr;
  return Wrap(Provide(location, kSceneObjectType), location->PrimaryKey(),
              [this, parentRef, hasParent, inWorldSpace, key = location->PrimaryKey()](
                  const auto& operation, const auto& provision) {
                auto prefab = std::dynamic_pointer_cast<SceneObject>(AsObject(provision->result));
                if (!prefab) {
                  Fail(operation, "'" + key + "' is not a prefab");
                  return;
                }
                if (hasParent && parentRef == nullptr) {
                  Fail(operation, "The parent for '" + key + "' was destroyed before it loaded");
                  return;
                }
                Ref<SceneObject> instance =
                    SceneObject::Instantiate(*prefab, parentRef.Get(), inWorldSpace);
                auto releaseLoad = std::move(operation->onRelease);
                operation->onRelease = [this, instance, releaseLoad] {
                  if (SceneObject* alive = instance.Get()) world_.Destroy(*alive);
                  releaseLoad();
                };
                if (!instance) {
                  Fail(operation, "Instantiating '" + key + "' failed");
                  return;
                }
                Succeed(operation, instance.Lock());
              });
}

// Scenes.

AsyncOperationHandle ContentCatalog::LoadSceneAsync(const std::string& key, LoadSceneMode mode,
                                                    bool /*activateOnLoad*/, int /*priority*/) {
  std::vector<LocationPtr> locations;
  if (!Locate(key, std::string(SceneAsset::kTypeName), locations)) {
    auto operation = NewOperation(key);
    Fail(operation, "No scene found for key '" + key + "'");
    return AsyncOperationHandle(operation);
  }
  return Wrap(Provide(locations.front(), std::string(SceneAsset::kTypeName)), key,
              [this, key, mode](const auto& operation, const auto& provision) {
                auto asset = std::dynamic_pointer_cast<SceneAsset>(AsObject(provision->result));
                if (!asset) {
                  Fail(operation, "'" + key + "' is not a scene");
                  return;
                }
                SceneManager& scenes = world_.GetScenes();
                scenes.RegisterScene(key, [asset, key] {
                  std::string error;
                  if (!PrefabFormat::ReadScene(asset->Data(), &error)) {
                    throw std::runtime_error("Scene '" + key + "' failed to build: " + error);
                  }
                });
                scenes.LoadScene(key, mode, [this, operation, key](Scene* scene) {
                  if (!operation->valid) return;
                  Succeed(operation, nullptr, SceneInstance{key, scene ? scene->Handle() : 0});
                });
              });
}

AsyncOperationHandle ContentCatalog::UnloadSceneAsync(const AsyncOperationHandle& sceneHandle,
                                                      bool autoReleaseHandle) {
  auto operation = NewOperation("UnloadSceneAsync");
  operation->autoRelease = autoReleaseHandle;
  const SceneInstance* instance = sceneHandle.ValueAs<SceneInstance>();
  if (!instance ||
      !world_.GetScenes().UnloadScene(instance->name, [this, operation, sceneHandle](Scene*) {
        Release(sceneHandle);
        Succeed(operation, nullptr, true);
      })) {
    Fail(operation, "The scene of this handle is not loaded");
  }
  return AsyncOperationHandle(operation);
}

// Catalog files and runtime data.

namespace {

bool ReadFile(const std::string& path, std::string& text) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  text.assign(std::istreambuf_iterator<char>(in), {});
  return true;
}

std::string FileNameOf(const std::string& address) {
  size_t slash = address.find_last_of('/');
  return slash == std::string::npos ? address : address.substr(slash + 1);
}

std::string ReplaceAll(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace

AsyncOperationHandle ContentCatalog::InitializeAsync() {
  auto operation = NewOperation("InitializeAsync");
  const std::string settingsPath = RuntimePath() + "/settings.json";
  std::string text;
  if (!ReadFile(settingsPath, text)) {
    Fail(operation, "Runtime data not found at " + settingsPath);
    return AsyncOperationHandle(operation);
  }
  try {
    RuntimeData data = RuntimeData::Parse(text);
    std::string catalogPath = RuntimePath() + "/catalog.json";
    if (!data.catalogLocations.empty()) {
      std::string cached =
          CachePath() + "/" +
          ReplaceAll(FileNameOf(data.catalogLocations.front()->InternalId()), ".hash", ".json");
      if (std::filesystem::exists(cached)) catalogPath = cached;
    }
    LoadCatalogText(operation, catalogPath);
  } catch (const std::exception& error) {
    Fail(operation, error.what());
  }
  return AsyncOperationHandle(operation);
}

void ContentCatalog::LoadCatalogText(const std::shared_ptr<AsyncOperation>& operation,
                                     const std::string& path) {
  auto parse = [this, operation, path](const std::string& text) {
    try {
      auto locator = ContentCatalogData::Parse(text, path);
      AddResourceLocator(locator);
      Succeed(operation, nullptr, locator);
    } catch (const std::exception& error) {
      Fail(operation, error.what());
    }
  };
  ReadLocalOrRemote(
      *this, path,
      [this, operation, parse, path](bool ok, std::vector<std::uint8_t> bytes, std::string error) {
        if (!ok) {
          Fail(operation, "Loading the catalog " + path + " failed: " + error);
          return;
        }
        parse(std::string(bytes.begin(), bytes.end()));
      });
}

AsyncOperationHandle ContentCatalog::LoadContentCatalogAsync(const std::string& path,
                                                             bool autoReleaseHandle) {
  auto operation = NewOperation("LoadContentCatalogAsync " + path);
  operation->autoRelease = autoReleaseHandle;
  LoadCatalogText(operation, ResolvePlaceholders(path));
  return AsyncOperationHandle(operation);
}

// Bundles: sizes, downloads and the cache.

std::vector<LocationPtr> ContentCatalog::BundleDependencies(
    const std::vector<LocationPtr>& locations) const {
  std::vector<LocationPtr> bundles;
  std::set<std::string> seen;
  std::function<void(const LocationPtr&)> visit = [&](const LocationPtr& location) {
    if (location->Data() && seen.insert(location->PrimaryKey()).second) {
      bundles.push_back(location);
    }
    for (const LocationPtr& dependency : location->Dependencies()) visit(dependency);
  };
  for (const LocationPtr& location : locations) {
    if (location) visit(location);
  }
  return bundles;
}

bool ContentCatalog::NeedsDownload(const IResourceLocation& bundle) const {
  const auto& options = bundle.Data();
  return options && IsRemote(TransformInternalId(bundle)) &&
         !Bundles().IsCached(options->bundleName, options->hash);
}

std::int64_t ContentCatalog::DownloadSize(const IResourceLocation& bundle) const {
  return NeedsDownload(bundle) ? std::max<std::int64_t>(bundle.Data()->bundleSize, 0) : 0;
}

AsyncOperationHandle ContentCatalog::GetDownloadSizeAsync(const std::vector<std::string>& keys) {
  auto operation = NewOperation("GetDownloadSizeAsync");
  std::int64_t size = 0;
  for (const LocationPtr& bundle : BundleDependencies(LocateAll(keys)))
    size += DownloadSize(*bundle);
  Succeed(operation, nullptr, size);
  return AsyncOperationHandle(operation);
}

AsyncOperationHandle ContentCatalog::DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                               bool autoReleaseHandle) {
  return DownloadDependenciesAsync(LocateAll(keys), autoReleaseHandle);
}

AsyncOperationHandle ContentCatalog::DownloadDependenciesAsync(
    const std::vector<LocationPtr>& locations, bool autoReleaseHandle) {
  auto operation = NewOperation("DownloadDependenciesAsync");
  operation->autoRelease = autoReleaseHandle;
  std::vector<LocationPtr> toFetch;
  for (const LocationPtr& bundle : BundleDependencies(locations)) {
    if (NeedsDownload(*bundle)) toFetch.push_back(bundle);
  }
  if (toFetch.empty()) {
    Succeed(operation, nullptr, true);
    return AsyncOperationHandle(operation);
  }
  if (!fetch_) {
    Fail(operation, "No web transport to download " + std::to_string(toFetch.size()) + " bundles");
    return AsyncOperationHandle(operation);
  }
  struct Progress {
    size_t total = 0;
    size_t finished = 0;
    std::string errors;
  };
  auto progress = std::make_shared<Progress>();
  progress->total = toFetch.size();
  operation->progress = [progress] {
    return static_cast<float>(progress->finished) / static_cast<float>(progress->total);
  };
  for (const LocationPtr& bundle : toFetch) {
    const AssetBundleRequestOptions options = *bundle->Data();
    std::string url = TransformInternalId(*bundle);
    fetch_(url, [this, operation, progress, options, url](bool ok, std::vector<std::uint8_t> bytes,
                                                          std::string error) {
      if (!ok) {
        progress->errors += (progress->errors.empty() ? "" : "; ") + url + ": " + error;
      } else if (!Bundles().Store(options.bundleName, options.hash, bytes)) {
        progress->errors += (progress->errors.empty() ? "" : "; ") + url + ": not cached";
      }
      if (++progress->finished < progress->total) return;
      if (progress->errors.empty()) {
        Succeed(operation, nullptr, true);
      } else {
        Fail(operation, "Downloading dependencies failed: " + progress->errors);
      }
    });
  }
  return AsyncOperationHandle(operation);
}

AsyncOperationHandle ContentCatalog::ClearDependencyCacheAsync(const std::vector<std::string>& keys,
                                                               bool autoReleaseHandle) {
  return ClearDependencyCacheAsync(LocateAll(keys), autoReleaseHandle);
}

AsyncOperationHandle ContentCatalog::ClearDependencyCacheAsync(
    const std::vector<LocationPtr>& locations, bool autoReleaseHandle) {
  auto operation = NewOperation("ClearDependencyCacheAsync");
  operation->autoRelease = autoReleaseHandle;
  for (const LocationPtr& bundle : BundleDependencies(locations)) {
    Bundles().ClearByName(bundle->Data()->bundleName);
  }
  Succeed(operation, nullptr, true);
  return AsyncOperationHandle(operation);
}

AsyncOperationHandle ContentCatalog::UnloadUnusedAssets() {
  auto operation = NewOperation("UnloadUnusedAssets");
  Succeed(operation, nullptr, true);
  return AsyncOperationHandle(operation);
}

}  // namespace engine
