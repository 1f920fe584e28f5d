#pragma once

#include <functional>
#include <utility>
#include <vector>

namespace engine {

// A widget's event. Persistent listeners are part of the authored UI (set up with the scene) and
// stay; listeners added by code can all be removed at once. Invoke calls the persistent ones
// first, then those added by code, each in the order added. Listeners added or removed during an
// invocation take effect from the next one.
template <class... Args>
class UiEvent {
 public:
  using Listener = std::function<void(Args...)>;

  void AddPersistentListener(Listener listener) { persistent_.push_back(std::move(listener)); }
  void AddListener(Listener listener) { added_.push_back(std::move(listener)); }
  void RemoveAllListeners() { added_.clear(); }

  int PersistentListenerCount() const { return static_cast<int>(persistent_.size()); }
  int ListenerCount() const { return static_cast<int>(added_.size()); }

  void Invoke(Args... args) const {
    const auto persistent = persistent_;
    const auto added = added_;
    for (const auto& listener : persistent) listener(args...);
    for (const auto& listener : added) listener(args...);
  }

 private:
  std::vector<Listener> persistent_;
  std::vector<Listener> added_;
};

}  // namespace engine
