/*
 * Keeps support event listeners by type and calls the matching ones when an event is raised. The
 * listener list is shared between threads and guarded by a mutex.
 */
#include "engine/device/sdk/support_sdk.h"

#include <algorithm>

#include "engine/core/world.h"

namespace engine {

void RecordingSupportSdk::RegisterEventListener(SupportEventType type, Listener listener) {
  std::lock_guard lock(mutex_);
  listeners_.emplace_back(type, std::move(listener));
}

void RecordingSupportSdk::Initialize(std::string domain, std::string appId) {
  inits.push_back({std::move(domain), std::move(appId)});
}

void RecordingSupportSdk::Raise(SupportEventType type, const std::string& json) {
  // Listeners are copied under the lock and called after its release, so one may register another
  // without deadlock. One added that way first hears the next event.
  std::vector<Listener> called;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [kind, listener] : listeners_)
      if (kind == type) called.push_back(listener);
  }
  // Listeners run on the raising thread, in registration order, and get an acknowledgement that
  // does nothing.
  for (const Listener& listener : called) listener(json, [] {});
}

std::size_t RecordingSupportSdk::ListenerCount(SupportEventType type) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(std::count_if(listeners_.begin(), listeners_.end(),
                                                [type](const auto& l) { return l.first == type; }));
}

SupportSdk& SupportSdkOf(World& world) { return world.Service<RecordingSupportSdk>(); }

}  // namespace engine
