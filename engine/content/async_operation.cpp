#include "engine/content/async_operation.h"

#include "engine/content/content_catalog.h"
#include "engine/core/world.h"

namespace engine {

namespace {
const std::any kNoValue;
const std::string kNoError;
}  // namespace

AsyncOperationStatus AsyncOperationHandle::Status() const {
  return IsValid() ? operation_->status : AsyncOperationStatus::None;
}

std::shared_ptr<Object> AsyncOperationHandle::Result() const {
  return IsValid() && operation_->status == AsyncOperationStatus::Succeeded ? operation_->object
                                                                            : nullptr;
}

const std::any& AsyncOperationHandle::Value() const {
  return IsValid() && operation_->status == AsyncOperationStatus::Succeeded ? operation_->value
                                                                            : kNoValue;
}

const std::string& AsyncOperationHandle::OperationException() const {
  return IsValid() ? operation_->error : kNoError;
}

float AsyncOperationHandle::PercentComplete() const {
  if (!IsValid()) return 0;
  if (operation_->done) return 1;
  return operation_->progress ? operation_->progress() : 0;
}

void AsyncOperationHandle::Completed(std::function<void(AsyncOperationHandle)> callback) const {
  if (!IsValid() || !callback) return;
  if (!operation_->done) {
    operation_->waiting.push_back(std::move(callback));
    return;
  }
  operation_->due.push_back(std::move(callback));
  operation_->world->Service<ContentCatalog>().QueueCallbacks(operation_);
}

void AsyncOperationHandle::Release() const {
  if (IsValid()) operation_->world->Service<ContentCatalog>().Release(*this);
}

}  // namespace engine
