#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/content/resource_locator.h"
#include "engine/content/resource_provider.h"
#include "engine/content/scene_instance.h"
#include "engine/core/expected.h"
#include "engine/core/scene.h"

namespace engine {

class AsyncOperation;
class BundleCache;
class LoadGraph;
class OperationQueue;
class Transform;
class World;

// The World's catalog of addressable content: locators that map keys to locations, providers
// that load locations, and the asynchronous operations on them. Loads share what they depend
// on (a bundle is loaded once while any asset of it is held) and give each request its own
// handle. Completion callbacks fire in the frame's content phase.
class ContentCatalog {
 public:
  // Provider ids of the built-in providers.
  static constexpr const char* kBundleProvider = "Engine.AssetBundleProvider";
  static constexpr const char* kBundledAssetProvider = "Engine.BundledAssetProvider";
  static constexpr const char* kJsonAssetProvider = "Engine.JsonAssetProvider";
  static constexpr const char* kTextProvider = "Engine.TextDataProvider";
  static constexpr const char* kCatalogProvider = "Engine.ContentCatalogProvider";
  // Resource types with a meaning of their own.
  static constexpr const char* kRuntimeDataType = "ResourceManagerRuntimeData";
  static constexpr const char* kCatalogType = "ContentCatalogData";
  static constexpr const char* kSceneObjectType = "SceneObject";
  // Placeholders the catalog always resolves.
  static constexpr const char* kRuntimePathName = "Engine.RuntimePath";
  // The build setting naming the cache folder below the persistent data folder.
  static constexpr const char* kCacheFolderSetting = "cacheFolderName";
  static constexpr const char* kPersistentDataPathName = "Engine.PersistentDataPath";

  // Fetches a URL: the web layer installs one; without it remote loads fail. `done` is called
  // once, with the body or why there is none.
  using Fetched = std::function<void(Expected<std::vector<std::uint8_t>> body)>;
  using WebFetch = std::function<void(const std::string& url, Fetched done)>;
  using InternalIdTransform = std::function<std::string(const IResourceLocation&)>;

  explicit ContentCatalog(World& world);
  ~ContentCatalog();
  ContentCatalog(const ContentCatalog&) = delete;
  ContentCatalog& operator=(const ContentCatalog&) = delete;

  // Folders and names.
  std::string RuntimePath() const;  // the packed catalog folder: <packed files>/aa
  const std::string& CacheFolderName() const { return cacheFolderName_; }
  void SetCacheFolderName(std::string name) { cacheFolderName_ = std::move(name); }
  std::string CachePath() const;  // <persistent data>/<cache folder name>
  BundleCache& Bundles() const;

  // "{Name}" placeholders are resolved only from this table and the catalog's own names; an
  // unknown one stays as it is.
  void SetPlaceholder(const std::string& name, std::string value);
  std::string ResolvePlaceholders(const std::string& text) const;

  void SetInternalIdTransform(InternalIdTransform transform) { transform_ = std::move(transform); }
  const InternalIdTransform& GetInternalIdTransform() const { return transform_; }
  // The path or URL the location loads from: the transform (or the internal id), resolved.
  std::string TransformInternalId(const IResourceLocation& location) const;
  static bool IsRemote(const std::string& path);

  void SetWebFetch(WebFetch fetch) { fetch_ = std::move(fetch); }
  const WebFetch& GetWebFetch() const { return fetch_; }

  // Providers, found by id; later ones with the same id win.
  void AddProvider(std::shared_ptr<IResourceProvider> provider);
  IResourceProvider* GetProvider(const std::string& id) const;
  const std::vector<std::shared_ptr<IResourceProvider>>& Providers() const { return providers_; }

  // Locators, asked in order.
  const std::vector<std::shared_ptr<IResourceLocator>>& ResourceLocators() const {
    return locators_;
  }
  void AddResourceLocator(std::shared_ptr<IResourceLocator> locator);
  void ClearResourceLocators() { locators_.clear(); }
  // The first locator's answer for the key.
  bool Locate(const std::string& key, const std::string& type,
              std::vector<LocationPtr>& locations) const;

  // Reads the runtime data and loads the cached catalog (in the cache folder) when there is
  // one, else the packed one. No network. Value: the locator.
  AsyncOperationHandle InitializeAsync();
  AsyncOperationHandle LoadAssetAsync(const std::string& key, const std::string& type = "Object");
  AsyncOperationHandle LoadAssetAsync(const LocationPtr& location,
                                      const std::string& type = "Object");
  // Copies a prefab; releasing the handle destroys the copy.
  AsyncOperationHandle InstantiateAsync(const std::string& key, Transform* parent = nullptr,
                                        bool inWorldSpace = false);
  AsyncOperationHandle InstantiateAsync(const LocationPtr& location, Transform* parent = nullptr,
                                        bool inWorldSpace = false);
  // Loads a scene asset. Value: SceneInstance. With activateOnLoad the scene's objects are built
  // as a scene named after the key at the end of the frame, and the handle completes once they
  // stand; without it the handle completes as soon as the asset is loaded and the scene waits
  // for SceneInstance::ActivateAsync. Loads waiting on the same dependency start in order of
  // priority, higher first. Releasing the handle releases the scene asset, not the scene;
  // UnloadSceneAsync removes the scene.
  AsyncOperationHandle LoadSceneAsync(const std::string& key,
                                      LoadSceneMode mode = LoadSceneMode::Single,
                                      bool activateOnLoad = true, int priority = 100);
  AsyncOperationHandle UnloadSceneAsync(const AsyncOperationHandle& sceneHandle,
                                        bool autoReleaseHandle = true);
  // Any location through its provider (runtime data, hash texts, ...).
  AsyncOperationHandle ProvideResource(const LocationPtr& location, const std::string& type);
  // Bytes still to fetch for the keys' bundles. Value: std::int64_t.
  AsyncOperationHandle GetDownloadSizeAsync(const std::vector<std::string>& keys);
  AsyncOperationHandle GetDownloadSizeAsync(const std::vector<LocationPtr>& locations);
  AsyncOperationHandle DownloadDependenciesAsync(const std::vector<std::string>& keys,
                                                 bool autoReleaseHandle = false);
  AsyncOperationHandle DownloadDependenciesAsync(const std::vector<LocationPtr>& locations,
                                                 bool autoReleaseHandle = false);
  // Drops the cached versions of the keys' bundles. Value: bool.
  AsyncOperationHandle ClearDependencyCacheAsync(const std::vector<std::string>& keys,
                                                 bool autoReleaseHandle = false);
  AsyncOperationHandle ClearDependencyCacheAsync(const std::vector<LocationPtr>& locations,
                                                 bool autoReleaseHandle = false);
  // Loads a catalog file (local path or URL) and adds its locator. Value: the locator.
  AsyncOperationHandle LoadContentCatalogAsync(const std::string& path,
                                               bool autoReleaseHandle = false);
  // The same, but once the catalog has loaded its locator replaces every other; a catalog that
  // fails to load or parse leaves the locators as they were. Value: the locator.
  AsyncOperationHandle SwapContentCatalogAsync(const std::string& path);
  // Frees what no handle holds: the built-in resources (Resources) that only their cache keeps
  // and the loader caches. An asset loaded from a bundle stays while its bundle is loaded, and a
  // bundle is loaded exactly while some handle holds something of it, so there is nothing of
  // theirs to free. A Ref alone keeps nothing. Value: true.
  AsyncOperationHandle UnloadUnusedAssets();
  void Release(const AsyncOperationHandle& handle) { handle.Release(); }

  // The locations of every key (as "Object"), in order; a key no locator knows adds none.
  std::vector<LocationPtr> LocateAll(const std::vector<std::string>& keys) const;
  // The bundle locations (with request options) the keys' resources depend on, each once.
  std::vector<LocationPtr> BundleDependencies(const std::vector<LocationPtr>& locations) const;
  // A remote bundle location whose version the bundle cache lacks.
  bool NeedsDownload(const IResourceLocation& bundle) const;
  // Bytes to fetch for one bundle location: 0 when it is local or already cached.
  std::int64_t DownloadSize(const IResourceLocation& bundle) const;
  // Keeps a downloaded bundle in the bundle cache; a failure is also logged as an error.
  Status CacheBundle(const AssetBundleRequestOptions& options,
                     const std::vector<std::uint8_t>& bytes);

 private:
  void LoadCatalogText(const std::shared_ptr<AsyncOperation>& operation, const std::string& path,
                       bool replaceLocators = false);
  void FailLogged(AsyncOperation& operation, const std::string& error);
  std::shared_ptr<AsyncOperation> NewOperation(std::string debugName, bool autoRelease = false);
  AsyncOperationHandle Done(std::string debugName, std::any value);

  World& world_;
  std::string cacheFolderName_ = "ContentCache";
  mutable std::unique_ptr<BundleCache> bundles_;  // made for the current cache folder on use
  std::map<std::string, std::string> placeholders_;
  InternalIdTransform transform_;
  WebFetch fetch_;
  std::vector<std::shared_ptr<IResourceProvider>> providers_;
  std::vector<std::shared_ptr<IResourceLocator>> locators_;
  std::vector<LocationPtr> located_;  // what the last lookup by key found
  std::shared_ptr<OperationQueue> operations_;
  std::unique_ptr<LoadGraph> loads_;
  std::uint64_t hookId_ = 0;
};

}  // namespace engine
