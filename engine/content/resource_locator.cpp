#include "engine/content/resource_locator.h"

namespace engine {

bool ResourceLocationMap::Locate(const std::string& key, const std::string& resourceType,
                                 std::vector<LocationPtr>& locations) const {
  locations.clear();
  auto found = locations_.find(key);
  if (found == locations_.end()) return false;
  for (const LocationPtr& location : found->second) {
    if (TypeAnswers(location->ResourceType(), resourceType)) locations.push_back(location);
  }
  return !locations.empty();
}

}  // namespace engine
