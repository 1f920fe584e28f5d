#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "engine/core/world.h"

namespace engine {

// The World's loads that finish in the next frame's content phase, never inside the call that
// starts them: asynchronous bundle-file and bundle-asset loads.
class DeferredLoads {
 public:
  explicit DeferredLoads(World& world);
  ~DeferredLoads();
  DeferredLoads(const DeferredLoads&) = delete;
  DeferredLoads& operator=(const DeferredLoads&) = delete;

  void Queue(std::function<void()> finish);

 private:
  void FinishDue();

  World& world_;
  World::HookId hook_;
  std::vector<std::function<void()>> due_;
};

// One such load of a T. Copies share it. Progress is 0 until the load is done, then 1; the
// result is null until then, and after a load that failed.
template <class T>
class LoadRequest {
 public:
  // Runs `load` in the current World's next content phase.
  static LoadRequest Start(std::function<std::shared_ptr<T>()> load) {
    LoadRequest request;
    World::Current().Service<DeferredLoads>().Queue(
        [state = request.state_, load = std::move(load)] {
          state->result = load();
          state->done = true;
        });
    return request;
  }

  bool IsDone() const { return state_->done; }
  float Progress() const { return state_->done ? 1.0f : 0.0f; }
  std::shared_ptr<T> Result() const { return state_->result; }

 private:
  struct State {
    bool done = false;
    std::shared_ptr<T> result;
  };
  LoadRequest() : state_(std::make_shared<State>()) {}

  std::shared_ptr<State> state_;
};

}  // namespace engine
