#include "engine/content/resource_provider.h"

namespace engine {

void ProvideHandle::Complete(Expected<std::any> result) const {
  if (state_->completed) return;
  state_->completed = true;
  state_->Deliver(std::move(result));
}

}  // namespace engine
