#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/scene.h"

namespace engine {

// The progress of one queued load or unload of a scene built into the application: done once
// it has taken effect at the end of a frame. Copies share one operation; a default one is
// invalid (the load or unload could not start).
class SceneOperation {
 public:
  using Callback = std::function<void(const SceneOperation&)>;

  // Queues the load; invalid for a scene nobody registered.
  static SceneOperation Load(SceneManager& scenes, const std::string& name, LoadSceneMode mode);
  // Queues the unload; invalid for a scene that is not loaded.
  static SceneOperation Unload(SceneManager& scenes, const std::string& name);

  bool IsValid() const { return state_ != nullptr; }
  bool IsDone() const { return state_ && state_->done; }
  float Progress() const { return IsDone() ? 1.0f : 0.0f; }
  // Runs once the operation is done, at once when it already is; nothing for an invalid one.
  void Completed(Callback callback) const;

 private:
  struct State {
    bool done = false;
    std::vector<Callback> callbacks;
  };

  static SceneOperation Started();
  static SceneManager::Applied Finisher(const SceneOperation& operation);

  std::shared_ptr<State> state_;
};

}  // namespace engine
