#pragma once

#include <lua.hpp>
#include <string_view>

#include "engine/core/expected.h"

namespace engine::lua {

enum class JsonEncoding {
  kUtf8,
  // UTF-8, UTF-16 or UTF-32 in either byte order, told by a byte-order mark or, without one,
  // by which of the first four bytes are zero (JSON text starts with an ASCII character).
  kDetect,
};

// Parses text as one JSON document and pushes its value: objects and arrays as tables with the
// object or array mark, null as rapidjson.null, integers that fit a Lua integer as integers and
// other numbers as floats, strings in UTF-8. Nesting is limited to kMaxJsonDepth. On malformed
// input pushes nothing and fails with the byte offset and the reason.
Status DecodeJson(lua_State* L, std::string_view text, JsonEncoding encoding = JsonEncoding::kUtf8);

}  // namespace engine::lua
