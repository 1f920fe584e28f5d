#pragma once

#include <filesystem>
#include <string>

namespace testing {

// What a shell command did: its exit status (-1 when it did not exit) and what it printed.
struct CommandResult {
  int status = -1;
  std::string out;
  std::string err;
};

// Runs `command` through the shell, its standard output and error kept in files in `scratch`.
CommandResult RunCommand(const std::string& command, const std::filesystem::path& scratch);

}  // namespace testing
