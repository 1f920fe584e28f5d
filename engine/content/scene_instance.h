#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/content/async_operation.h"
#include "engine/core/scene.h"

namespace engine {

class AsyncOperation;
class OperationQueue;
class World;

// A scene loaded through the catalog (the value of LoadSceneAsync's handle). Its objects are
// built once it is activated: at once by a load with activateOnLoad, otherwise by ActivateAsync.
// Copies share one scene.
class SceneInstance {
 public:
  const std::string& Name() const { return state_->name; }
  // The scene's handle among the loaded scenes; 0 until it is activated.
  int Handle() const { return state_->handle; }
  bool IsActivated() const { return state_->activated; }
  // Builds the scene's objects at the end of the frame; the handle completes once they stand.
  // Every call returns the one activation; without its catalog the handle is invalid.
  AsyncOperationHandle ActivateAsync() const { return Activate({}); }

 private:
  friend class ContentCatalog;

  struct State {
    World* world = nullptr;
    std::weak_ptr<OperationQueue> operations;
    std::string name;
    LoadSceneMode mode = LoadSceneMode::Single;
    int handle = 0;
    bool activated = false;
    std::shared_ptr<AsyncOperation> activation;
  };

  explicit SceneInstance(std::shared_ptr<State> state) : state_(std::move(state)) {}

  // The activation; `then` runs once the scene stands, right after the activation succeeds.
  AsyncOperationHandle Activate(std::function<void()> then) const;

  std::shared_ptr<State> state_;
};

}  // namespace engine
