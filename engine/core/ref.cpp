#include "engine/core/ref.h"

#include "engine/core/type_name.h"

namespace engine {

void ThrowMissingObject(const std::type_info& type, bool wasSet) {
  std::string name = ShortName(type);
  if (wasSet) {
    throw MissingObjectError("The object of type '" + name +
                             "' has been destroyed but you are still trying to access it.");
  }
  throw MissingObjectError("The reference of type '" + name + "' has not been assigned.");
}

}  // namespace engine
