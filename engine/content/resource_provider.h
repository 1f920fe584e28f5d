#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resource_location.h"
#include "engine/core/expected.h"

namespace engine {

class AssetBundle;
class ContentCatalog;

// What a bundle provider hands to the providers of assets inside it.
class IAssetBundleResource {
 public:
  virtual ~IAssetBundleResource() = default;
  virtual std::shared_ptr<AssetBundle> GetAssetBundle() = 0;
};

// One provide request: the location, the requested type, the results of its dependencies and
// the completion, which a provider calls exactly once (now or later).
class ProvideHandle {
 public:
  using Completion = std::function<void(Expected<std::any> result)>;

  ProvideHandle(ContentCatalog& catalog, LocationPtr location, std::string type,
                std::vector<std::any> dependencies, Completion complete);

  const IResourceLocation& Location() const { return *state_->location; }
  const LocationPtr& LocationShared() const { return state_->location; }
  const std::string& Type() const { return state_->type; }
  const std::vector<std::any>& DependencyResults() const { return state_->dependencies; }
  ContentCatalog& Catalog() const { return *state_->catalog; }
  void Complete(Expected<std::any> result) const;

 private:
  struct State {
    ContentCatalog* catalog;
    LocationPtr location;
    std::string type;
    std::vector<std::any> dependencies;
    Completion complete;
    bool completed = false;
  };
  std::shared_ptr<State> state_;
};

// Loads and releases resources of the locations that name its id. Engine objects are handed
// over as std::shared_ptr<Object>; bundles as std::shared_ptr<IAssetBundleResource>.
class IResourceProvider {
 public:
  virtual ~IResourceProvider() = default;
  virtual const std::string& ProviderId() const = 0;
  virtual void Provide(ProvideHandle handle) = 0;
  virtual void Release(const IResourceLocation& location, const std::any& resource) = 0;
};

}  // namespace engine
