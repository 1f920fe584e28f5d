#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/resource_location.h"
#include "engine/core/expected.h"
#include "engine/core/small_list.h"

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
// the completion, which a provider calls exactly once (now or later); later calls are ignored.
class ProvideHandle {
 public:
  // What every copy of a handle shares; the catalog's load of the location is one.
  class Request {
   public:
    Request(ContentCatalog& catalog, LocationPtr location, std::string type)
        : catalog(&catalog), location(std::move(location)), type(std::move(type)) {}
    virtual ~Request() = default;
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;

    ContentCatalog* catalog;
    LocationPtr location;
    std::string type;
    // The results as their dependencies' own loads hold them (mostly one: the bundle's).
    using DependencyResultList = SmallList<std::reference_wrapper<const std::any>>;
    DependencyResultList dependencyResults;
    bool completed = false;

   protected:
    friend class ProvideHandle;
    virtual void Deliver(Expected<std::any> result) = 0;
  };

  explicit ProvideHandle(std::shared_ptr<Request> request) : state_(std::move(request)) {}

  const IResourceLocation& Location() const { return *state_->location; }
  const LocationPtr& LocationShared() const { return state_->location; }
  const std::string& Type() const { return state_->type; }
  const Request::DependencyResultList& DependencyResults() const {
    return state_->dependencyResults;
  }
  ContentCatalog& Catalog() const { return *state_->catalog; }
  void Complete(Expected<std::any> result) const;

 private:
  std::shared_ptr<Request> state_;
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
