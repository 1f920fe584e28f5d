#include "engine/content/resource_location.h"

namespace engine {

std::int32_t StableHash(const std::string& text) {
  std::uint32_t hash = 2166136261u;  // FNV-1a
  for (unsigned char c : text) {
    hash ^= c;
    hash *= 16777619u;
  }
  return static_cast<std::int32_t>(hash);
}

namespace {

std::int32_t Combine(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * 31u +
                                   static_cast<std::uint32_t>(b));
}

}  // namespace

ResourceLocation::ResourceLocation(std::string primaryKey, std::string internalId,
                                   std::string providerId, std::string resourceType,
                                   std::vector<LocationPtr> dependencies,
                                   std::optional<AssetBundleRequestOptions> data)
    : primaryKey_(std::move(primaryKey)),
      internalId_(std::move(internalId)),
      providerId_(std::move(providerId)),
      resourceType_(std::move(resourceType)),
      data_(std::move(data)) {
  SetDependencies(std::move(dependencies));
}

void ResourceLocation::SetDependencies(std::vector<LocationPtr> dependencies) {
  dependencies_ = std::move(dependencies);
  dependencyHash_ = 0;
  for (const LocationPtr& dependency : dependencies_) {
    dependencyHash_ = Combine(dependencyHash_, dependency->Hash(dependency->ResourceType()));
  }
}

std::int32_t ResourceLocation::Hash(const std::string& resourceType) const {
  std::int32_t hash = Combine(StableHash(internalId_), StableHash(providerId_));
  return Combine(Combine(hash, StableHash(resourceType)), dependencyHash_);
}

bool TypeAnswers(const std::string& locationType, const std::string& requested) {
  return requested.empty() || requested == "Object" || locationType == requested;
}

}  // namespace engine
