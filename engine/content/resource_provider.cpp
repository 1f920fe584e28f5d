#include "engine/content/resource_provider.h"

namespace engine {

ProvideHandle::ProvideHandle(ContentCatalog& catalog, LocationPtr location, std::string type,
                             std::vector<std::any> dependencies, Completion complete)
    : state_(std::make_shared<State>(State{&catalog, std::move(location), std::move(type),
                                           std::move(dependencies), std::move(complete)})) {}

void ProvideHandle::Complete(Expected<std::any> result) const {
  if (state_->completed) return;
  state_->completed = true;
  state_->complete(std::move(result));
}

}  // namespace engine
