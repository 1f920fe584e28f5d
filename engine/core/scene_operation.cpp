#include "engine/core/scene_operation.h"

#include <utility>

namespace engine {

SceneOperation SceneOperation::Started() {
  SceneOperation operation;
  operation.state_ = std::make_shared<State>();
  return operation;
}

SceneManager::Applied SceneOperation::Finisher(const SceneOperation& operation) {
  return [operation](Scene*) {
    operation.state_->done = true;
    for (const Callback& callback : std::exchange(operation.state_->callbacks, {})) {
      callback(operation);
    }
  };
}

SceneOperation SceneOperation::Load(SceneManager& scenes, const std::string& name,
                                    LoadSceneMode mode) {
  SceneOperation operation = Started();
  if (!scenes.LoadScene(name, mode, Finisher(operation))) return {};
  return operation;
}

SceneOperation SceneOperation::Unload(SceneManager& scenes, const std::string& name) {
  SceneOperation operation = Started();
  if (!scenes.UnloadScene(name, Finisher(operation))) return {};
  return operation;
}

void SceneOperation::Completed(Callback callback) const {
  if (!state_ || !callback) return;
  if (state_->done) {
    callback(*this);
  } else {
    state_->callbacks.push_back(std::move(callback));
  }
}

}  // namespace engine
