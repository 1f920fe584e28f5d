#pragma once

#include <any>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace engine {

// How to fetch and check one bundle: carried as the data of a bundle's location.
struct AssetBundleRequestOptions {
  std::string hash;  // the bundle's version: 32 hex digits
  std::uint32_t crc = 0;
  std::string bundleName;
  std::int64_t bundleSize = 0;
  bool useCrcForCachedBundle = false;
};

class IResourceLocation;
using LocationPtr = std::shared_ptr<const IResourceLocation>;

// Where one resource is and which provider loads it. Resource types are type names ("TextAsset",
// "Texture2D", "SceneObject", ...); "Object" stands for any type.
class IResourceLocation {
 public:
  virtual ~IResourceLocation() = default;
  virtual const std::string& InternalId() const = 0;
  virtual const std::string& ProviderId() const = 0;
  virtual const std::vector<LocationPtr>& Dependencies() const = 0;
  virtual bool HasDependencies() const { return !Dependencies().empty(); }
  virtual std::int32_t DependencyHashCode() const = 0;
  // A hash that tells this location loaded as `resourceType` apart from any other.
  virtual std::int32_t Hash(const std::string& resourceType) const = 0;
  // Bundle request options for a bundle, empty otherwise.
  virtual const std::optional<AssetBundleRequestOptions>& Data() const = 0;
  virtual const std::string& PrimaryKey() const = 0;
  virtual const std::string& ResourceType() const = 0;
  virtual std::string ToString() const { return InternalId(); }
};

// The catalog's own plain location.
class ResourceLocation : public IResourceLocation {
 public:
  ResourceLocation(std::string primaryKey, std::string internalId, std::string providerId,
                   std::string resourceType, std::vector<LocationPtr> dependencies = {},
                   std::optional<AssetBundleRequestOptions> data = std::nullopt);

  const std::string& InternalId() const override { return internalId_; }
  const std::string& ProviderId() const override { return providerId_; }
  const std::vector<LocationPtr>& Dependencies() const override { return dependencies_; }
  std::int32_t DependencyHashCode() const override { return dependencyHash_; }
  std::int32_t Hash(const std::string& resourceType) const override;
  const std::optional<AssetBundleRequestOptions>& Data() const override { return data_; }
  const std::string& PrimaryKey() const override { return primaryKey_; }
  const std::string& ResourceType() const override { return resourceType_; }

  void SetDependencies(std::vector<LocationPtr> dependencies);

 private:
  std::string primaryKey_;
  std::string internalId_;
  std::string providerId_;
  std::string resourceType_;
  std::vector<LocationPtr> dependencies_;
  std::optional<AssetBundleRequestOptions> data_;
  std::int32_t dependencyHash_ = 0;
};

// 32-bit text hash with wrap-around arithmetic, stable across runs.
std::int32_t StableHash(const std::string& text);

// Whether a location loaded as its own type answers a request for `requested`.
bool TypeAnswers(const std::string& locationType, const std::string& requested);

}  // namespace engine
