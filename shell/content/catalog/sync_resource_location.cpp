/*
 * Gives a location copy its fields and its hash. One constructor takes the fields from a raw
 * location and keeps that location; the other takes each field from the caller and rejects empty
 * texts. Both finish with SetHashCode, whose result Hash uses only when there is no raw location
 * to ask.
 */
#include "shell/content/catalog/sync_resource_location.h"

#include <stdexcept>

namespace Common::Extend {

namespace {

// Order matters: Combine(1, 2) is 33 but Combine(2, 1) is 63. The arithmetic is unsigned so that a
// large hash wraps around, where signed overflow would be undefined.
std::int32_t Combine(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * 31u +
                                   static_cast<std::uint32_t>(b));
}

// The general object type stands in for a location without one.
std::string TypeOrObject(std::string type) { return type.empty() ? "Object" : type; }

void Require(const std::string& value, const char* name) {
  if (value.empty()) throw std::invalid_argument(std::string("Value cannot be null: ") + name);
}

}  // namespace

// The raw location must not be null, since its fields are read at once. Members initialise in the
// order the class declares them, so m_RawLocation has to stay last there: moved earlier, it would
// leave rawLocation empty for the reads that follow.
SyncResourceLocation::SyncResourceLocation(engine::LocationPtr rawLocation, std::string providerId,
                                           std::vector<engine::LocationPtr> dependencies)
    : m_InternalId(rawLocation->InternalId()),
      m_ProviderId(std::move(providerId)),
      m_Data(rawLocation->Data()),
      m_DependencyHashCode(rawLocation->DependencyHashCode()),
      m_Type(TypeOrObject(rawLocation->ResourceType())),
      m_Dependencies(std::move(dependencies)),
      m_PrimaryKey(rawLocation->PrimaryKey()),
      m_RawLocation(std::move(rawLocation)) {
  SetHashCode();
}

SyncResourceLocation::SyncResourceLocation(std::string primaryKey, std::string internalId,
                                           std::string providerId,
                                           std::optional<engine::AssetBundleRequestOptions> data,
                                           std::int32_t dependencyHashCode, std::string type,
                                           std::vector<engine::LocationPtr> dependencies)
    : m_InternalId(std::move(internalId)),
      m_ProviderId(std::move(providerId)),
      m_Data(std::move(data)),
      m_DependencyHashCode(dependencyHashCode),
      m_Type(TypeOrObject(std::move(type))),
      m_Dependencies(std::move(dependencies)),
      m_PrimaryKey(std::move(primaryKey)) {
  // The members are tested, not the parameters, which have been moved from by now.
  Require(m_PrimaryKey, "primaryKey");
  Require(m_InternalId, "internalId");
  Require(m_ProviderId, "providerId");
  SetHashCode();
}

// Covers only the internal id and the provider id, neither of which has a setter, so the value
// computed at construction stays valid.
void SyncResourceLocation::SetHashCode() {
  m_HashCode = Combine(engine::StableHash(m_InternalId), engine::StableHash(m_ProviderId));
}

// A copy with a raw location returns that location's hash, so its own provider id and dependencies
// make no difference to it.
std::int32_t SyncResourceLocation::Hash(const std::string& resourceType) const {
  if (m_RawLocation) return m_RawLocation->Hash(resourceType);
  return Combine(Combine(m_HashCode, engine::StableHash(resourceType)), m_DependencyHashCode);
}

}  // namespace Common::Extend
