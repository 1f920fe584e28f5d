#include "engine/core/kept_objects.h"

#include <utility>

namespace engine {

void KeptObjects::Keep(std::shared_ptr<Object> object) {
  std::erase_if(objects_, [](const auto& kept) { return kept->IsDestroyed(); });
  objects_.push_back(std::move(object));
}

}  // namespace engine
