// Feeds arbitrary bytes to both string readers: each must return a table or throw
// std::invalid_argument, never crash, hang or read out of bounds.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "shell/foundation/lua_text_table.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    Common::Utils::LuaTextTable::ParseFromString(text);
  } catch (const std::invalid_argument&) {
  }
  try {
    Common::Utils::LuaTextTable::ParseFromStringEx(text);
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
