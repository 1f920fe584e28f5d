#pragma once

#include <memory>
#include <vector>

#include "engine/core/object.h"
#include "engine/core/world.h"

namespace engine {

// Objects made at run time that no scene, hierarchy or bundle owns (textures and sprites that
// code makes): the World keeps them until they are destroyed, so callers that hold only handles
// (Lua) can go on using them. A World service.
class KeptObjects {
 public:
  // Also lets go of the kept objects destroyed since the last call.
  void Keep(std::shared_ptr<Object> object);

 private:
  std::vector<std::shared_ptr<Object>> objects_;
};

template <class T>
std::shared_ptr<T> KeepUntilDestroyed(std::shared_ptr<T> object) {
  if (object) World::Current().Service<KeptObjects>().Keep(object);
  return object;
}

}  // namespace engine
