#include "engine/content/deferred_load.h"

#include <utility>

namespace engine {

DeferredLoads::DeferredLoads(World& world)
    : world_(world),
      hook_(world.AddFrameHook(World::FramePhase::ContentCompletions, [this] { FinishDue(); })) {}

DeferredLoads::~DeferredLoads() { world_.RemoveFrameHook(hook_); }

void DeferredLoads::Queue(std::function<void()> finish) { due_.push_back(std::move(finish)); }

// Loads started meanwhile wait for the next frame.
void DeferredLoads::FinishDue() {
  for (auto& finish : std::exchange(due_, {})) world_.Guarded(finish);
}

}  // namespace engine
