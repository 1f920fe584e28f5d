/*
 * Forwards each question on a handle to the operation it shares with its copies. An empty handle,
 * or one whose operation is no longer valid, reads as not done, with status None, no progress and
 * an empty result, value and error.
 */
#include "engine/content/async_operation.h"

#include "engine/content/operation_queue.h"

namespace engine {

namespace {
// Value and OperationException return references, so they need objects that outlive the call when
// there is nothing to refer to.
const std::any kNoValue;
const std::string kNoError;
}  // namespace

bool AsyncOperationHandle::IsValid() const { return operation_ && operation_->IsValid(); }

bool AsyncOperationHandle::IsDone() const { return IsValid() && operation_->IsDone(); }

AsyncOperationStatus AsyncOperationHandle::Status() const {
  return IsValid() ? operation_->Status() : AsyncOperationStatus::None;
}

std::shared_ptr<Object> AsyncOperationHandle::Result() const {
  return Status() == AsyncOperationStatus::Succeeded ? operation_->ResultObject() : nullptr;
}

const std::any& AsyncOperationHandle::Value() const {
  return Status() == AsyncOperationStatus::Succeeded ? operation_->ResultValue() : kNoValue;
}

const std::string& AsyncOperationHandle::OperationException() const {
  return IsValid() ? operation_->Error() : kNoError;
}

float AsyncOperationHandle::PercentComplete() const {
  return IsValid() ? operation_->PercentComplete() : 0;
}

std::string AsyncOperationHandle::DebugName() const {
  // Asks only for an operation, not a valid one, so a released handle can still be named in
  // messages.
  return operation_ ? operation_->DebugName() : std::string();
}

void AsyncOperationHandle::Completed(std::function<void(AsyncOperationHandle)> callback) const {
  if (IsValid() && callback) operation_->Completed(std::move(callback));
}

void AsyncOperationHandle::Release() const {
  if (operation_) operation_->Release();
}

}  // namespace engine
