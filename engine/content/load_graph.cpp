#include "engine/content/load_graph.h"

#include <algorithm>

#include "engine/content/content_catalog.h"
#include "engine/content/operation_queue.h"
#include "engine/content/resource_provider.h"
#include "engine/core/world.h"

namespace engine {

struct LoadGraph::Provision {
  // Something to run once the provision is done: an operation's finish, or a dependent
  // provision's start, which ranks by that provision's own (perhaps raised) priority.
  struct Waiter {
    std::weak_ptr<Provision> dependent;
    int priority;
    std::function<void()> run;

    int Priority() const {
      auto held = dependent.lock();
      return held ? held->priority : priority;
    }
  };

  std::string key;
  LocationPtr location;
  std::string type;
  int priority = kDefaultPriority;
  int refCount = 0;
  bool done = false;
  bool success = false;
  bool abandoned = false;  // released before it finished
  bool providerStarted = false;
  std::any result;
  std::string error;
  IResourceProvider* provider = nullptr;
  std::vector<ProvisionPtr> dependencies;
  size_t pendingDependencies = 0;
  std::vector<Waiter> waiters;
};

LoadGraph::LoadGraph(ContentCatalog& catalog, World& world,
                     std::shared_ptr<OperationQueue> operations)
    : catalog_(catalog), world_(world), operations_(std::move(operations)) {}

LoadGraph::~LoadGraph() {
  // Unfinished operations wait in their provisions; let both go.
  for (auto& [key, provision] : provisions_) provision->waiters.clear();
  abandoned_.clear();
}

std::shared_ptr<AsyncOperation> LoadGraph::Load(const LocationPtr& location,
                                                const std::string& type, std::string debugName,
                                                Finish finish, int priority) {
  auto operation = operations_->New(std::move(debugName));
  ProvisionPtr provision = Provide(location, type, priority);
  operation->AddReleaseStep([this, provision] { Release(provision); });
  // The operation lives until it is released, whether or not anyone keeps its handle.
  auto finishOperation = [operation, weak = std::weak_ptr<Provision>(provision),
                          finish = std::move(finish)] {
    auto provision = weak.lock();
    if (!provision || !operation->IsValid()) return;
    if (!provision->success) {
      operation->Fail(provision->error);
      return;
    }
    finish(*operation, provision->result);
  };
  if (provision->done) {
    finishOperation();
  } else {
    provision->waiters.push_back({{}, priority, std::move(finishOperation)});
  }
  return operation;
}

LoadGraph::ProvisionPtr LoadGraph::Provide(const LocationPtr& location, const std::string& type,
                                           int priority) {
  std::string key = location->ProviderId() + "\n" + location->InternalId() + "\n" +
                    location->PrimaryKey() + "\n" + type + "\n" +
                    std::to_string(location->DependencyHashCode());
  if (auto found = provisions_.find(key); found != provisions_.end()) {
    ++found->second->refCount;
    Raise(found->second, priority);
    return found->second;
  }
  auto provision = std::make_shared<Provision>();
  provision->key = key;
  provision->location = location;
  provision->type = type;
  provision->priority = priority;
  provision->refCount = 1;
  provisions_[key] = provision;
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
    dependency->waiters.push_back({weak, provision->priority, [this, weak] {
                                     auto held = weak.lock();
                                     if (held && --held->pendingDependencies == 0) {
                                       RunProvider(held);
                                     }
                                   }});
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
  std::vector<std::any> results;
  for (const auto& dependency : provision->dependencies) results.push_back(dependency->result);
  provision->providerStarted = true;
  ProvideHandle handle(
      catalog_, provision->location, provision->type, std::move(results),
      [this, weak = std::weak_ptr<Provision>(provision)](Expected<std::any> result) {
        if (auto held = weak.lock()) Complete(held, std::move(result));
      });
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
  for (auto& waiter : waiters) waiter.run();
}

void LoadGraph::Release(const ProvisionPtr& provision) {
  if (--provision->refCount > 0) return;
  if (auto found = provisions_.find(provision->key);
      found != provisions_.end() && found->second == provision) {
    provisions_.erase(found);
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
