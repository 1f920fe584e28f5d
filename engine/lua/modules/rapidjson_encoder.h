#pragma once

#include <lua.hpp>
#include <string>

namespace engine::lua {

struct EncodeOptions {
  bool pretty = false;    // four-space indentation, a member or element per line
  bool sortKeys = false;  // object keys in byte order
};

// Writes the value at index as JSON into json, with the table rules OpenRapidJson states.
// Tables are read raw, so no metamethod runs. Integers are written without a decimal point and
// floats so that they read back the same. On a value JSON cannot hold (a function other than
// rapidjson.null, userdata, a thread, NaN or an infinity, clashing keys such as 1 and "1") or
// nesting deeper than kMaxJsonDepth (which a reference cycle reaches), sets error and returns
// false.
bool EncodeJson(lua_State* L, int index, const EncodeOptions& options, std::string& json,
                std::string& error);

}  // namespace engine::lua
