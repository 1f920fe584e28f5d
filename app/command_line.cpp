/*
 * Runs CLI11's parser and turns its exceptions into an exit status, with a message that names the
 * unknown arguments.
 */
#include "app/command_line.h"

#include <string>

namespace tarnwick {

namespace {

std::string FailureMessage(const CLI::App* app, const CLI::Error& error) {
  std::string what = error.what();
  if (dynamic_cast<const CLI::ExtrasError*>(&error)) {
    what = "unknown argument";
    for (const std::string& extra : app->remaining(true)) what += " '" + extra + "'";
  }
  return app->get_name() + ": " + what + "\nRun with --help for the usage.\n";
}

}  // namespace

std::optional<int> ParseCommandLine(CLI::App& app, int argc, char** argv) {
  app.failure_message(FailureMessage);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    // CLI11 also throws for --help, and exit() returns 0 for that; its various error codes all
    // become kBadArguments.
    return app.exit(error) == 0 ? 0 : kBadArguments;
  }
  return std::nullopt;
}

}  // namespace tarnwick
