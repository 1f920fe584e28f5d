#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>

#include "engine/content/async_operation.h"
#include "engine/content/content_catalog.h"
#include "engine/content/resource_location.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {
class Transform;
}

namespace Common::Extend {

// The bundle-location rule and synchronous loads through the content catalog. The rule is
// installed as the catalog's internal-id transform; synchronous loads copy an asset's location
// so that the two synchronous providers (added by Init) load it and its bundles inside the
// call. Main thread only.
class CatalogEx {
 public:
  using TrackCallback =
      std::function<void(const engine::AsyncOperationHandle& handle, const std::string& key)>;

  CatalogEx() = delete;

  // Adds a SyncBundledAssetProvider and then a SyncBundleProvider to the catalog.
  static void Init();
  // Installs TransformFunc as the catalog's internal-id transform.
  static void ResetTransformFunc();
  // Where a bundle lives: the packed copy when the built-in bundle map lists it with the same
  // CRC (or no content server address is set), else the content server address, or the
  // downloader's cached file when the own downloader's record holds it with the same hash and
  // CRC. Other locations pass through as their internal id. A bundle name that would leave its
  // folder gives the empty text (nothing loads or downloads from it) and an error line.
  static std::string TransformFunc(const engine::IResourceLocation& location);
  // The first location of the first locator that knows the key for the type; null otherwise.
  static engine::LocationPtr GetResourceLocation(const std::string& key, const std::string& type);
  // The synchronous copy of an in-bundle asset's location, or the location itself.
  static engine::LocationPtr CreateSyncResLocation(const engine::LocationPtr& location);

  // Loads inside the call. Null for a key no locator knows; throws std::runtime_error when the
  // load is not done on return or is done without a result (its handle released first).
  template <class T>
  static std::shared_ptr<T> LoadAsset(const std::string& key, TrackCallback track = nullptr) {
    return std::dynamic_pointer_cast<T>(LoadObject(key, TypeNameOf<T>(), track));
  }
  // The same for a prefab's new copy; a destroyed copy counts as no result.
  static engine::Ref<engine::SceneObject> Instantiate(const std::string& key,
                                                      engine::Transform* parent = nullptr,
                                                      bool inWorldSpace = false,
                                                      TrackCallback track = nullptr);

 private:
  template <class T>
  static std::string TypeNameOf() {
    if constexpr (requires { T::kTypeName; }) {
      return std::string(T::kTypeName);
    } else if constexpr (std::is_same_v<T, engine::SceneObject>) {
      return engine::ContentCatalog::kSceneObjectType;
    } else {
      return "Object";
    }
  }
  static std::shared_ptr<engine::Object> LoadObject(const std::string& key, const std::string& type,
                                                    const TrackCallback& track);
};

}  // namespace Common::Extend
