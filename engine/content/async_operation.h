#pragma once

#include <any>
#include <functional>
#include <memory>
#include <string>

namespace engine {

class AsyncOperation;
class Object;
class OperationQueue;

enum class AsyncOperationStatus { None = 0, Succeeded = 1, Failed = 2 };

// A handle to an asynchronous catalog operation; only the catalog makes them. Completion
// callbacks always run from the frame loop, never inside the call that started the operation or
// added the callback, even when the operation finished at once. Releasing a handle invalidates
// every copy of it.
class AsyncOperationHandle {
 public:
  AsyncOperationHandle() = default;

  bool IsValid() const;
  bool IsDone() const;
  // None while it runs (and for an invalid handle), then how it ended.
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
  std::string DebugName() const;

  void Completed(std::function<void(AsyncOperationHandle)> callback) const;
  // Releases what the operation holds (an instance is destroyed); every copy becomes invalid.
  void Release() const;

  bool operator==(const AsyncOperationHandle& other) const {
    return operation_ == other.operation_;
  }

 private:
  friend class OperationQueue;

  explicit AsyncOperationHandle(std::shared_ptr<AsyncOperation> operation)
      : operation_(std::move(operation)) {}

  std::shared_ptr<AsyncOperation> operation_;
};

}  // namespace engine
