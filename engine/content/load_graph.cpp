#include "engine/content/load_graph.h"

#include <algorithm>

#include "engine/content/content_catalog.h"
#include "engine/content/operation_queue.h"
#include "engine/content/resource_provider.h"
#include "engine/core/small_list.h"
#include "engine/core/text.h"
#include "engine/core/world.h"

namespace engine {

// A provision is also the request its provider is handed, so a load makes no state of its own
// for it.
struct LoadGraph::Provision : ProvideHandle::Request, std::enable_shared_from_this<Provision> {
  // Something to run once the provision is done: an operation's finish, or a dependent
  // provision's start, which ranks by that provision's own (perhaps raised) priority.
  struct Waiter {
    std::weak_ptr<Provision> dependent;
    int priority;
    std::shared_ptr<LoadOperation> operation;  // or, when null, the dependent's start

    int Priority() const {
      auto held = dependent.lock();
      return held ? held->priority : priority;
    }
  };

  Provision(LoadGraph& graph, const Key& found, const LocationPtr& location,
            const std::string& type, int priority)
      : Request(graph.catalog_, location, type),
        key(*this->location, this->type, found.hash),
        graph(&graph),
        priority(priority) {}

  // A provider that answers after the catalog is gone reaches nothing.
  void Deliver(Expected<std::any> answer) override {
    if (graph) graph->Complete(shared_from_this(), std::move(answer));
  }

  const Key key;  // views this provision's own location and type
  LoadGraph* graph;
  int priority;
  int refCount = 1;
  bool done = false;
  bool success = false;
  bool abandoned = false;  // released before it finished
  bool providerStarted = false;
  std::any result;
  std::string error;
  IResourceProvider* provider = nullptr;
  SmallList<ProvisionPtr> dependencies;  // mostly one: the bundle
  size_t pendingDependencies = 0;
  std::vector<Waiter> waiters;
};

// An operation that holds one provision until it is released, and turns its outcome into the
// operation's own.
class LoadGraph::LoadOperation : public AsyncOperation {
 public:
  LoadOperation(const std::shared_ptr<OperationQueue>& queue, std::string debugName,
                LoadGraph& graph, ProvisionPtr provision, LoadGraph::Finish finish)
      : AsyncOperation(queue, std::move(debugName)),
        graph_(graph),
        provision_(std::move(provision)),
        finish_(std::move(finish)) {}

  void FinishLoad() {
    if (!IsValid()) return;
    if (!provision_->success) {
      Fail(provision_->error);
      return;
    }
    finish_(*this, provision_->result);
  }

 protected:
  void ReleaseHeld(World* world) override {
    const ProvisionPtr provision = std::move(provision_);
    if (world) world->Guarded([&] { graph_.Release(provision); });
  }

 private:
  LoadGraph& graph_;
  ProvisionPtr provision_;
  LoadGraph::Finish finish_;
};

namespace {

// Locations of one id with other providers or keys are rare enough to share a bucket.
std::size_t HashOf(const IResourceLocation& location, std::string_view type) {
  const std::hash<std::string_view> text;
  const std::size_t dependencies = static_cast<std::uint32_t>(location.DependencyHashCode());
  return (dependencies * 0x9E3779B97F4A7C15ull + text(location.InternalId())) *
             0x9E3779B97F4A7C15ull +
         text(type);
}

}  // namespace

LoadGraph::Key::Key(const IResourceLocation& location, std::string_view type)
    : Key(location, type, HashOf(location, type)) {}

LoadGraph::Key::Key(const IResourceLocation& location, std::string_view type, std::size_t hash)
    : providerId(location.ProviderId()),
      internalId(location.InternalId()),
      primaryKey(location.PrimaryKey()),
      type(type),
      dependencyHash(location.DependencyHashCode()),
      hash(hash) {}

bool LoadGraph::Key::operator==(const Key& other) const {
  return hash == other.hash && dependencyHash == other.dependencyHash &&
         SameText(providerId, other.providerId) && SameText(internalId, other.internalId) &&
         SameText(primaryKey, other.primaryKey) && SameText(type, other.type);
}

bool LoadGraph::ProvisionEqual::operator()(const Key& key, const ProvisionEntry& entry) const {
  return key == entry.provision->key;
}

LoadGraph::LoadGraph(ContentCatalog& catalog, World& world,
                     std::shared_ptr<OperationQueue> operations)
    : catalog_(catalog), world_(world), operations_(std::move(operations)) {}

LoadGraph::~LoadGraph() {
  // Unfinished operations wait in their provisions; let both go.
  for (const ProvisionEntry& entry : provisions_) {
    entry.provision->waiters.clear();
    entry.provision->graph = nullptr;
  }
  for (const ProvisionPtr& provision : abandoned_) provision->graph = nullptr;
  abandoned_.clear();
}

std::shared_ptr<AsyncOperation> LoadGraph::Load(const LocationPtr& location,
                                                const std::string& type, std::string debugName,
                                                Finish finish, int priority) {
  ProvisionPtr provision = Provide(location, type, priority);
  // The operation lives until it is released, whether or not anyone keeps its handle.
  auto operation = std::make_shared<LoadOperation>(operations_, std::move(debugName), *this,
                                                   provision, std::move(finish));
  if (provision->done) {
    operation->FinishLoad();
  } else {
    provision->waiters.push_back({{}, priority, operation});
  }
  return operation;
}

LoadGraph::ProvisionPtr LoadGraph::Provide(const LocationPtr& location, const std::string& type,
                                           int priority) {
  const Key key(*location, type);
  if (auto found = provisions_.find(key); found != provisions_.end()) {
    ++found->provision->refCount;
    Raise(found->provision, priority);
    return found->provision;
  }
  auto provision = std::make_shared<Provision>(*this, key, location, type, priority);
  provisions_.insert({key.hash, provision});
  Start(provision);
  return provision;
}

void LoadGraph::Raise(const ProvisionPtr& provision, int priority) {
  if (provision->done || provision->priority >= priority) return;
  provision->priority = priority;
  for (const auto& dependency : provision->dependencies) Raise(dependency, priority);
}

void LoadGraph::Start(const ProvisionPtr& provision) {
  for (const LocationPtr& dependency : provision->location->Dependencies()) {
    provision->dependencies.push_back(
        Provide(dependency, dependency->ResourceType(), provision->priority));
  }
  const std::weak_ptr<Provision> weak = provision;
  for (const auto& dependency : provision->dependencies) {
    if (dependency->done) continue;
    ++provision->pendingDependencies;
    dependency->waiters.push_back({weak, provision->priority, nullptr});
  }
  if (provision->pendingDependencies == 0) RunProvider(provision);
}

void LoadGraph::RunProvider(const ProvisionPtr& provision) {
  if (provision->done) return;
  if (provision->abandoned) {
    Complete(provision, Failure("Released before it loaded"));
    return;
  }
  for (const auto& dependency : provision->dependencies) {
    if (!dependency->success) {
      Complete(provision, Failure("Dependency failed for " + provision->location->ToString() +
                                  ": " + dependency->error));
      return;
    }
  }
  provision->provider = catalog_.GetProvider(provision->location->ProviderId());
  if (!provision->provider) {
    Complete(provision, Failure("No provider '" + provision->location->ProviderId() + "' for " +
                                provision->location->ToString()));
    return;
  }
  for (const auto& dependency : provision->dependencies) {
    provision->dependencyResults.push_back(dependency->result);
  }
  provision->providerStarted = true;
  ProvideHandle handle(provision);
  try {
    provision->provider->Provide(handle);
  } catch (const std::exception& error) {
    handle.Complete(Failure(error.what()));
  }
}

void LoadGraph::Complete(const ProvisionPtr& provision, Expected<std::any> result) {
  provision->done = true;
  provision->success = result.has_value();
  if (result) {
    provision->result = std::move(*result);
  } else {
    provision->error = result.error().message;
  }
  if (provision->abandoned) {
    std::erase(abandoned_, provision);
    provision->refCount = 1;
    provision->abandoned = false;
    Release(provision);
    return;
  }
  auto waiters = std::move(provision->waiters);
  provision->waiters.clear();
  std::stable_sort(waiters.begin(), waiters.end(),
                   [](const auto& a, const auto& b) { return a.Priority() > b.Priority(); });
  for (auto& waiter : waiters) {
    if (waiter.operation) {
      waiter.operation->FinishLoad();
    } else if (auto held = waiter.dependent.lock(); held && --held->pendingDependencies == 0) {
      RunProvider(held);
    }
  }
}

void LoadGraph::Release(const ProvisionPtr& provision) {
  if (--provision->refCount > 0) return;
  if (auto found = provisions_.find(provision->key);
      found != provisions_.end() && found->provision == provision) {
    provisions_.unordered_erase(found);
  }
  if (!provision->done && provision->providerStarted) {
    // Its provider still answers; what it hands over is released then.
    provision->abandoned = true;
    provision->waiters.clear();
    abandoned_.push_back(provision);
    return;
  }
  if (!provision->done) {
    // Still waiting for its dependencies: it will never run.
    provision->abandoned = true;
    provision->waiters.clear();
  }
  if (provision->success && provision->provider) {
    world_.Guarded([&] { provision->provider->Release(*provision->location, provision->result); });
  }
  provision->result.reset();
  auto dependencies = std::move(provision->dependencies);
  provision->dependencies.clear();
  for (const auto& dependency : dependencies) Release(dependency);
}

}  // namespace engine
