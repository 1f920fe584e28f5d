#pragma once

#include <any>
#include <memory>
#include <string>

#include "engine/content/resource_provider.h"

namespace engine {
class AssetBundle;
}

namespace Common::Extend {

// Loads bundles inside the provide call and never downloads: a bundle whose address is on the
// content server comes from the engine's bundle cache, else from the copy packed in the
// application under its plain name (whatever its version; a CRC that differs is logged as a
// warning). A bundle that cannot be loaded is logged as "the bundle failed " + its path and
// fails the provision.
class SyncBundleProvider : public engine::IResourceProvider {
 public:
  static constexpr const char* kProviderId = "Common.Extend.SyncBundleProvider";

  class SyncAssetBundleResource : public engine::IAssetBundleResource,
                                  public std::enable_shared_from_this<SyncAssetBundleResource> {
   public:
    std::shared_ptr<engine::AssetBundle> GetAssetBundle() override { return m_AssetBundle; }
    // Loads the bundle of the handle's location and completes the handle: with itself when it
    // holds a bundle, failed otherwise.
    void Load(const engine::ProvideHandle& handle);
    // Unloads the bundle with every object loaded from it, and forgets it.
    void Unload();

   private:
    void LoadRemote(const engine::ProvideHandle& handle);
    void LoadPackedCopy(const engine::ProvideHandle& handle);

    std::shared_ptr<engine::AssetBundle> m_AssetBundle;
  };

  const std::string& ProviderId() const override { return id_; }
  void Release(const engine::IResourceLocation& location, const std::any& asset) override;
  void Provide(engine::ProvideHandle handle) override;

 private:
  std::string id_ = kProviderId;
};

}  // namespace Common::Extend
