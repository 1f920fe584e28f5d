#pragma once

#include <lua.hpp>
#include <string>

namespace engine::lua {

// Deepest nesting of arrays and objects that decoding and encoding accept. It bounds what a
// hostile document can cost, and the native stack that encoding a deep table takes.
inline constexpr int kMaxJsonDepth = 1000;
std::string TooDeepMessage(int limit);

// rapidjson.null is this C function: every push of it compares equal to the module's null.
int JsonNull(lua_State* L);
bool IsJsonNull(lua_State* L, int index);

enum class JsonMark { kNone, kObject, kArray };

// Pushes the state's shared metatable {__jsontype = "object"} or {__jsontype = "array"}.
void PushMarkerMetatable(lua_State* L, JsonMark mark);
bool IsMarkerMetatable(lua_State* L, int index);
// The kind that the value's metatable declares in __jsontype.
JsonMark MarkOf(lua_State* L, int index);
const char* MarkName(JsonMark mark);

}  // namespace engine::lua
