#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/content/resource_location.h"
#include "engine/core/dictionary.h"
#include "engine/core/expected.h"

namespace engine {

class AsyncOperation;
class ContentCatalog;
class OperationQueue;
class World;

// The catalog's reference-counted loads: one provision per location and type, shared by every
// operation that needs it and by the provisions that depend on it, started once its
// dependencies are loaded and released through its provider when the last holder lets go.
// Provisions waiting on one dependency start in order of priority, higher first, then in the
// order they asked.
class LoadGraph {
 public:
  static constexpr int kDefaultPriority = 100;

  // Turns the loaded result into the operation's outcome (Succeed or Fail).
  using Finish = std::function<void(AsyncOperation& operation, const std::any& result)>;

  LoadGraph(ContentCatalog& catalog, World& world, std::shared_ptr<OperationQueue> operations);
  ~LoadGraph();
  LoadGraph(const LoadGraph&) = delete;
  LoadGraph& operator=(const LoadGraph&) = delete;

  // Loads (or joins the load of) the location as `type` for a new operation, which holds the load
  // until it is released. A failed load fails the operation; a loaded one goes to `finish`.
  std::shared_ptr<AsyncOperation> Load(const LocationPtr& location, const std::string& type,
                                       std::string debugName, Finish finish,
                                       int priority = kDefaultPriority);

 private:
  struct Provision;
  class LoadOperation;
  using ProvisionPtr = std::shared_ptr<Provision>;
  // What tells provisions apart, viewing the strings of a provision's own location and type,
  // with its hash worked out once.
  struct Key {
    Key(const IResourceLocation& location, std::string_view type);
    // The same key over other storage of the same texts.
    Key(const IResourceLocation& location, std::string_view type, std::size_t hash);
    bool operator==(const Key& other) const;

    std::string_view providerId;
    std::string_view internalId;
    std::string_view primaryKey;
    std::string_view type;
    std::int32_t dependencyHash;
    std::size_t hash;
  };
  // A provision with its key's hash beside it, so that moving entries reads no provision. There
  // is one provision per key, so two entries are the same when they hold the same provision.
  struct ProvisionEntry {
    std::size_t hash;
    ProvisionPtr provision;
  };
  struct ProvisionHash {
    using is_transparent = void;
    std::size_t operator()(const Key& key) const { return key.hash; }
    std::size_t operator()(const ProvisionEntry& entry) const { return entry.hash; }
  };
  struct ProvisionEqual {
    using is_transparent = void;
    bool operator()(const ProvisionEntry& a, const ProvisionEntry& b) const {
      return a.provision == b.provision;
    }
    bool operator()(const Key& key, const ProvisionEntry& entry) const;
    bool operator()(const ProvisionEntry& entry, const Key& key) const {
      return (*this)(key, entry);
    }
  };

  ProvisionPtr Provide(const LocationPtr& location, const std::string& type, int priority);
  void Start(const ProvisionPtr& provision);
  void RunProvider(const ProvisionPtr& provision);
  void Complete(const ProvisionPtr& provision, Expected<std::any> result);
  void Release(const ProvisionPtr& provision);
  static void Raise(const ProvisionPtr& provision, int priority);

  ContentCatalog& catalog_;
  World& world_;
  std::shared_ptr<OperationQueue> operations_;
  // The entries sit in one vector, found through a bucket array that keeps part of each hash:
  // a lookup that finds nothing reads no entry, and one that finds reads one provision.
  FlatSet<ProvisionEntry, ProvisionHash, ProvisionEqual> provisions_;
  std::vector<ProvisionPtr> abandoned_;  // released while their provider still works
};

}  // namespace engine
