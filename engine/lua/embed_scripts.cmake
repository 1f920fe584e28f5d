# Writes OUTPUT, a C++ source defining engine::lua::EmbeddedScripts() from the Lua files in
# SCRIPTS. Each module is named by its path below SCRIPT_DIR: socket/http.lua is "socket.http".
#   cmake -DSCRIPT_DIR=<dir> -DSCRIPTS=<files> -DOUTPUT=<file.cpp> -P embed_scripts.cmake

if(NOT SCRIPTS)
  message(FATAL_ERROR "embed_scripts.cmake: no Lua scripts given")
endif()

set(arrays "")
set(entries "")
set(index 0)
foreach(script IN LISTS SCRIPTS)
  file(RELATIVE_PATH module "${SCRIPT_DIR}" "${script}")
  string(REGEX REPLACE "\\.lua$" "" module "${module}")
  string(REPLACE "/" "." module "${module}")
  file(READ "${script}" hex HEX)
  string(REGEX REPLACE "(..)" "'\\\\x\\1'," bytes "${hex}")
  string(APPEND arrays "constexpr char kScript${index}[] = {${bytes}};\n")
  string(APPEND entries "    {\"${module}\", {kScript${index}, sizeof(kScript${index})}},\n")
  math(EXPR index "${index} + 1")
endforeach()

file(CONFIGURE OUTPUT "${OUTPUT}" @ONLY CONTENT [[
// Generated from @SCRIPT_DIR@ by embed_scripts.cmake.
#include "engine/lua/embedded_scripts.h"

namespace engine::lua {
namespace {

@arrays@
constexpr EmbeddedScript kScripts[] = {
@entries@};

}  // namespace

std::span<const EmbeddedScript> EmbeddedScripts() { return kScripts; }

}  // namespace engine::lua
]])
