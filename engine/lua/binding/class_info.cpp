#include "engine/lua/binding/class_info.h"

namespace engine::lua {

bool HasAncestor(const ClassInfo& cls, const std::type_info& target) {
  for (const ClassInfo* at = &cls; at; at = at->base) {
    if (*at->type == target) return true;
  }
  return false;
}

}  // namespace engine::lua
