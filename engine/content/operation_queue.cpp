#include "engine/content/operation_queue.h"

#include "engine/core/world.h"

namespace engine {

AsyncOperation::AsyncOperation(std::weak_ptr<OperationQueue> queue, std::string debugName)
    : queue_(std::move(queue)), debugName_(std::move(debugName)) {}

float AsyncOperation::PercentComplete() const {
  if (IsDone()) return 1;
  return progress_ ? progress_() : 0;
}

void AsyncOperation::AddReleaseStep(std::function<void()> step) {
  releaseSteps_.push_back(std::move(step));
}

void AsyncOperation::Succeed(std::shared_ptr<Object> object, std::any value) {
  if (IsDone() || !valid_) return;
  object_ = std::move(object);
  value_ = std::move(value);
  status_ = AsyncOperationStatus::Succeeded;
  Finish();
}

void AsyncOperation::Fail(std::string error) {
  if (IsDone() || !valid_) return;
  error_ = std::move(error);
  status_ = AsyncOperationStatus::Failed;
  Finish();
}

void AsyncOperation::Finish() {
  if (auto queue = queue_.lock(); queue && (!callbacks_.empty() || autoRelease_)) {
    queue->Queue(shared_from_this());
  }
}

void AsyncOperation::Completed(std::function<void(AsyncOperationHandle)> callback) {
  callbacks_.push_back(std::move(callback));
  if (!IsDone()) return;
  if (auto queue = queue_.lock()) queue->Queue(shared_from_this());
}

void AsyncOperation::Release() {
  if (!valid_) return;
  valid_ = false;
  callbacks_.clear();
  auto steps = std::move(releaseSteps_);
  releaseSteps_.clear();
  // What the steps release belongs to the catalog; without it there is nothing left to release.
  auto queue = queue_.lock();
  if (!queue) {
    ReleaseHeld(nullptr);
    return;
  }
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) queue->world_.Guarded(*step);
  ReleaseHeld(&queue->world_);
}

std::shared_ptr<AsyncOperation> OperationQueue::New(std::string debugName) {
  return std::make_shared<AsyncOperation>(weak_from_this(), std::move(debugName));
}

AsyncOperationHandle OperationQueue::Failed(std::string debugName, std::string error) {
  auto operation = New(std::move(debugName));
  operation->Fail(std::move(error));
  return HandleOf(std::move(operation));
}

void OperationQueue::Queue(const std::shared_ptr<AsyncOperation>& operation) {
  due_.push_back(operation);
}

void OperationQueue::FireCompletions() {
  auto batch = std::move(due_);
  due_.clear();
  for (const auto& operation : batch) {
    auto due = std::move(operation->callbacks_);
    operation->callbacks_.clear();
    AsyncOperationHandle handle = HandleOf(operation);
    for (auto& callback : due) {
      if (!operation->valid_) break;
      world_.Guarded([&] { callback(handle); });
    }
    if (operation->autoRelease_ && operation->callbacks_.empty()) operation->Release();
  }
}

}  // namespace engine
