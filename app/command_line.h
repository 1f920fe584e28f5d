#pragma once

#include <CLI/CLI.hpp>
#include <optional>

namespace tarnwick {

// Exit status of a command line that could not be used.
inline constexpr int kBadArguments = 2;

// Parses the command line into `app`'s options. When the program should stop here, the exit
// status: 0 after printing the usage asked for with --help (to standard output), kBadArguments
// after saying what is wrong (to standard error: an unknown argument is called unknown).
std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv);

}  // namespace tarnwick
