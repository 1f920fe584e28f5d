#pragma once

#include <lua.hpp>
#include <string_view>

#include "engine/core/expected.h"

namespace engine::lua {

// Parses text as one JSON document and pushes its value: objects as plain tables, arrays as
// tables with the array mark, null as rapidjson.null, integers that fit a Lua integer as
// integers and other numbers as floats. Nesting is limited to kMaxJsonDepth. On malformed
// input pushes nothing and fails with the offset and the reason.
Status DecodeJson(lua_State* L, std::string_view text);

}  // namespace engine::lua
