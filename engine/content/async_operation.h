#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Object;
class World;
class AsyncOperationHandle;

enum class AsyncOperationStatus { None = 0, Succeeded = 1, Failed = 2 };

// The shared state of one catalog operation. Every copy of a handle points at it.
struct AsyncOperation {
  World* world = nullptr;
  std::string debugName;
  AsyncOperationStatus status = AsyncOperationStatus::None;
  bool done = false;
  bool valid = true;
  std::shared_ptr<Object> object;  // an engine-object result (asset, prefab, instance)
  std::any value;                  // a data result (text, locator, size, runtime data)
  std::string error;
  std::function<float()> progress;  // the fraction done while running
  std::function<void()> onRelease;
  bool autoRelease = false;  // released once its completion callbacks have run
  std::vector<std::function<void(AsyncOperationHandle)>> waiting;  // completion callbacks
  std::vector<std::function<void(AsyncOperationHandle)>> due;      // to fire at the next pump
};

// A handle to an asynchronous catalog operation. Completion callbacks always run from the
// frame loop, never inside the call that started the operation or added the callback, even
// when the operation finished at once. Releasing a handle invalidates every copy of it.
class AsyncOperationHandle {
 public:
  AsyncOperationHandle() = default;
  explicit AsyncOperationHandle(std::shared_ptr<AsyncOperation> operation)
      : operation_(std::move(operation)) {}

  bool IsValid() const { return operation_ && operation_->valid; }
  bool IsDone() const { return IsValid() && operation_->done; }
  AsyncOperationStatus Status() const;
  // The engine object the operation produced; null until it succeeded.
  std::shared_ptr<Object> Result() const;
  template <class T>
  std::shared_ptr<T> ResultAs() const {
    return std::dynamic_pointer_cast<T>(Result());
  }
  // The data the operation produced (empty for object results).
  const std::any& Value() const;
  template <class T>
  const T* ValueAs() const {
    return std::any_cast<T>(&Value());
  }
  // Why the operation failed; empty otherwise.
  const std::string& OperationException() const;
  float PercentComplete() const;
  std::string DebugName() const { return operation_ ? operation_->debugName : std::string(); }

  void Completed(std::function<void(AsyncOperationHandle)> callback) const;
  // Releases what the operation holds (an instance is destroyed); every copy becomes invalid.
  void Release() const;

  bool operator==(const AsyncOperationHandle& other) const {
    return operation_ == other.operation_;
  }
  const std::shared_ptr<AsyncOperation>& Operation() const { return operation_; }

 private:
  std::shared_ptr<AsyncOperation> operation_;
};

}  // namespace engine
