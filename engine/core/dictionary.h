#pragma once

#include <tsl/ordered_map.h>

namespace engine {

// A hash map that iterates in insertion order, as the shell's data files expect.
template <class Key, class Value>
using Dictionary = tsl::ordered_map<Key, Value>;

}  // namespace engine
