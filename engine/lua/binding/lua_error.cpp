#include "engine/lua/binding/lua_error.h"

namespace engine::lua {

LuaError LuaError::FromHandled(const std::string& text) {
  static constexpr std::string_view kMarker = "\nstack traceback:";
  std::size_t at = text.rfind(kMarker);
  if (at == std::string::npos) return LuaError(text, {});
  return LuaError(text.substr(0, at), text.substr(at + 1));
}

}  // namespace engine::lua
