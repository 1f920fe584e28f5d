#pragma once

#include <lua.hpp>
#include <string>

#include "engine/core/expected.h"

namespace engine::lua {

struct EncodeOptions {
  bool pretty = false;    // four-space indentation, a member or element per line
  bool sortKeys = false;  // object keys in byte order
};

// The value at index written as JSON, with the table rules OpenRapidJson states.
// Tables are read raw, so no metamethod runs. Integers are written without a decimal point and
// floats so that they read back the same. On a value JSON cannot hold (a function other than
// rapidjson.null, userdata, a thread, NaN or an infinity, clashing keys such as 1 and "1") or
// nesting deeper than kMaxJsonDepth (which a reference cycle reaches), fails naming it.
Expected<std::string> EncodeJson(lua_State* L, int index, const EncodeOptions& options);

}  // namespace engine::lua
