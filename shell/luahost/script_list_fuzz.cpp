// Feeds arbitrary text as the script list LuaMapFile.txt to LuaManager::ReadScriptList, as the
// Lua host reads it before preloading: a list of keys or an exception, never a crash.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "shell/luahost/lua_manager.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    (void)Common::Utils::LuaManager::ReadScriptList(
        std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::exception&) {
  }
  return 0;
}
