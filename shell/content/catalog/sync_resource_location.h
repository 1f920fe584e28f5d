#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/resource_location.h"

namespace Common::Extend {

// A copy of a location for synchronous loading: the same resource, loaded by another provider,
// with dependencies of its own. A copy hashes like the location it copies.
class SyncResourceLocation : public engine::IResourceLocation {
 public:
  // Copies the raw location's fields; the dependencies are copied from the list given.
  SyncResourceLocation(engine::LocationPtr rawLocation, std::string providerId,
                       std::vector<engine::LocationPtr> dependencies);
  // Throws std::invalid_argument naming "primaryKey", "internalId" or "providerId" when that
  // text is empty (tested in this order).
  SyncResourceLocation(std::string primaryKey, std::string internalId, std::string providerId,
                       std::optional<engine::AssetBundleRequestOptions> data,
                       std::int32_t dependencyHashCode, std::string type,
                       std::vector<engine::LocationPtr> dependencies);

  std::string ToString() const override { return m_InternalId; }
  const std::string& InternalId() const override { return m_InternalId; }
  const std::string& ProviderId() const override { return m_ProviderId; }
  const std::vector<engine::LocationPtr>& Dependencies() const override { return m_Dependencies; }
  std::int32_t Hash(const std::string& resourceType) const override;
  std::int32_t DependencyHashCode() const override { return m_DependencyHashCode; }
  bool HasDependencies() const override { return !m_Dependencies.empty(); }
  const std::optional<engine::AssetBundleRequestOptions>& Data() const override { return m_Data; }
  void SetData(std::optional<engine::AssetBundleRequestOptions> data) { m_Data = std::move(data); }
  const std::string& PrimaryKey() const override { return m_PrimaryKey; }
  void SetPrimaryKey(std::string key) { m_PrimaryKey = std::move(key); }
  const std::string& ResourceType() const override { return m_Type; }

  void AddDependency(engine::LocationPtr dependency) {
    m_Dependencies.push_back(std::move(dependency));
  }

 private:
  void SetHashCode();

  std::string m_Name;
  std::string m_InternalId;
  std::string m_ProviderId;
  std::optional<engine::AssetBundleRequestOptions> m_Data;
  std::int32_t m_DependencyHashCode = 0;
  std::int32_t m_HashCode = 0;
  std::string m_Type;
  std::vector<engine::LocationPtr> m_Dependencies;
  std::string m_PrimaryKey;
  engine::LocationPtr m_RawLocation;
};

}  // namespace Common::Extend
