#pragma once

#include <functional>
#include <type_traits>
#include <utility>

#include "engine/core/world.h"

namespace Game::SDK {

// Wraps the continuation of an SDK's task or event so that it runs on the main thread of the
// current World, in its next frame, whichever thread the SDK calls from.
template <class... Args>
std::function<void(Args...)> OnMainThread(void (*continuation)(Args...)) {
  engine::World& world = engine::World::Current();
  return [&world, continuation](Args... args) {
    world.GetMainThreadQueue().Post(
        [continuation, ... held = std::decay_t<Args>(std::forward<Args>(args))]() mutable {
          continuation(std::move(held)...);
        });
  };
}

}  // namespace Game::SDK
