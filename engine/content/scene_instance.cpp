#include "engine/content/scene_instance.h"

#include "engine/content/operation_queue.h"
#include "engine/core/world.h"

namespace engine {

AsyncOperationHandle SceneInstance::Activate(std::function<void()> then) const {
  if (state_->activation) return OperationQueue::HandleOf(state_->activation);
  auto operations = state_->operations.lock();
  if (!operations) return {};
  auto activation = operations->New("ActivateAsync " + state_->name);
  state_->activation = activation;
  auto applied = [state = state_, activation, then = std::move(then)](Scene* scene) {
    state->handle = scene ? scene->Handle() : 0;
    state->activated = true;
    activation->Succeed(nullptr, true);
    if (then) then();
  };
  if (!state_->world->GetScenes().LoadScene(state_->name, state_->mode, std::move(applied))) {
    activation->Fail("The scene '" + state_->name + "' cannot be loaded");
  }
  return OperationQueue::HandleOf(activation);
}

}  // namespace engine
