#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/small_list.h"

namespace engine {

class World;

// The catalog's own view of its operations: how one is made, finished and released, and the
// queue from which completion callbacks fire. Only the catalog's files include this; providers
// and callers see AsyncOperationHandle alone.

// The state of one catalog operation, shared by every copy of its handle. Its status is the one
// record of whether it is done: None while it runs, then Succeeded or Failed, once.
class AsyncOperation : public std::enable_shared_from_this<AsyncOperation> {
 public:
  AsyncOperation(std::weak_ptr<OperationQueue> queue, std::string debugName);
  virtual ~AsyncOperation() = default;

  const std::string& DebugName() const { return debugName_; }
  bool IsValid() const { return valid_; }
  bool IsDone() const { return status_ != AsyncOperationStatus::None; }
  AsyncOperationStatus Status() const { return status_; }
  const std::shared_ptr<Object>& ResultObject() const { return object_; }
  const std::any& ResultValue() const { return value_; }
  const std::string& Error() const { return error_; }
  float PercentComplete() const;

  // The fraction done while it runs.
  void SetProgress(std::function<float()> progress) { progress_ = std::move(progress); }
  // Released once its completion callbacks have run.
  void SetAutoRelease(bool autoRelease) { autoRelease_ = autoRelease; }
  // Runs when the operation is released, before the steps added earlier.
  void AddReleaseStep(std::function<void()> step);

  // The first of these finishes the operation; a later one, or one after release, is ignored.
  void Succeed(std::shared_ptr<Object> object, std::any value = {});
  void Fail(std::string error);

  void Completed(std::function<void(AsyncOperationHandle)> callback);
  void Release();

 protected:
  // Runs once, when the operation is released, after its release steps; `world` is null when
  // the catalog is gone, and then there is nothing left to release, only to let go of.
  virtual void ReleaseHeld(World* world) { static_cast<void>(world); }

 private:
  friend class OperationQueue;

  void Finish();

  // What releasing reads comes first, so that a release touches few cache lines.
  std::weak_ptr<OperationQueue> queue_;
  AsyncOperationStatus status_ = AsyncOperationStatus::None;
  bool valid_ = true;
  bool autoRelease_ = false;
  std::vector<std::function<void()>> releaseSteps_;  // run last to first
  // Until it is done the callbacks wait; once it is done they are due for the next firing.
  // Mostly one callback each, which the list then holds in place.
  SmallList<std::function<void(AsyncOperationHandle)>> callbacks_;
  std::string debugName_;
  std::shared_ptr<Object> object_;  // an engine-object result (asset, prefab, instance)
  std::any value_;                  // a data result (text, locator, size, runtime data)
  std::string error_;
  std::function<float()> progress_;
};

// Makes a catalog's operations and fires their due completion callbacks, in the order they
// became due. Operations hold it weakly: once the catalog is gone they finish nothing.
class OperationQueue : public std::enable_shared_from_this<OperationQueue> {
 public:
  explicit OperationQueue(World& world) : world_(world) {}

  std::shared_ptr<AsyncOperation> New(std::string debugName);
  // An operation that has already failed.
  AsyncOperationHandle Failed(std::string debugName, std::string error);
  static AsyncOperationHandle HandleOf(std::shared_ptr<AsyncOperation> operation) {
    return AsyncOperationHandle(std::move(operation));
  }
  static const std::shared_ptr<AsyncOperation>& OperationOf(const AsyncOperationHandle& handle) {
    return handle.operation_;
  }

  // Frame loop: fires the callbacks that are due. Callbacks added meanwhile wait for the next.
  void FireCompletions();

 private:
  friend class AsyncOperation;

  void Queue(const std::shared_ptr<AsyncOperation>& operation);

  World& world_;
  std::vector<std::shared_ptr<AsyncOperation>> due_;
};

}  // namespace engine
