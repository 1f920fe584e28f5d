#pragma once

#include <lua.hpp>
#include <string>

#include "engine/core/expected.h"
#include "engine/lua/modules/rapidjson_markers.h"

namespace engine::lua {

struct EncodeOptions {
  bool pretty = false;             // four-space indentation, a member or element per line
  bool sortKeys = false;           // object keys in byte order
  bool emptyTableAsArray = false;  // an unmarked empty table as [] rather than {}
  int maxDepth = kMaxJsonDepth;    // tables nested deeper fail; at most kMaxJsonDepth
};

// The value at index written as JSON, with the table rules OpenRapidJson states.
// Tables are read raw, so no metamethod runs. Integers, and floats with an integral value in
// the 64-bit integer range, are written without a decimal point; other floats so that they read
// back the same. On a value JSON cannot hold (a function other than rapidjson.null, userdata, a
// thread, NaN or an infinity, clashing keys such as 1 and "1"), a table inside itself, or tables
// nested deeper than options.maxDepth, fails naming it.
Expected<std::string> EncodeJson(lua_State* L, int index, const EncodeOptions& options);

}  // namespace engine::lua
