/*
 * Splits a failure description into path, mode and optional count, and checks each piece. The
 * first piece that does not hold ends the parse with an Error quoting it, so a caller never gets a
 * half-filled result.
 */
#include "app/dev_server_failure.h"

#include <charconv>
#include <utility>

namespace tarnwick {

namespace {

engine::Expected<InjectedFailure::Mode> ModeNamed(const std::string& name) {
  static const std::pair<const char*, InjectedFailure::Mode> kModes[] = {
      {"500", InjectedFailure::Mode::Status500},
      {"404", InjectedFailure::Mode::Status404},
      {"stall", InjectedFailure::Mode::Stall},
      {"cut", InjectedFailure::Mode::Cut},
  };
  for (const auto& [modeName, mode] : kModes) {
    if (name == modeName) return mode;
  }
  return engine::Failure("unknown failure mode '" + name + "' (500, 404, stall or cut)");
}

engine::Expected<int> CountOf(const std::string& text) {
  int count = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), count);
  // from_chars stops at the first character that is no digit, so "2x" reads as 2 and only the end
  // check refuses it.
  if (failed != std::errc() || end != text.data() + text.size() || count < 1) {
    return engine::Failure("the failure count '" + text + "' is not a whole number above 0");
  }
  return count;
}

}  // namespace

engine::Expected<InjectedFailure> ParseInjectedFailure(const std::string& text) {
  // The last '=' splits, so a path may hold one itself: "/a=b.bundle=cut:1" has the path
  // "/a=b.bundle".
  const std::size_t equals = text.rfind('=');
  if (equals == std::string::npos || equals == 0 || text[0] != '/') {
    return engine::Failure("'" + text + "' is not PATH=MODE with a PATH beginning with '/'");
  }
  InjectedFailure failure;
  failure.path = text.substr(0, equals);
  std::string mode = text.substr(equals + 1);
  // Without a colon the count keeps its default of -1.
  if (const std::size_t colon = mode.find(':'); colon != std::string::npos) {
    auto count = CountOf(mode.substr(colon + 1));
    if (!count) return count.error();
    failure.count = *count;
    mode.resize(colon);
  }
  auto named = ModeNamed(mode);
  if (!named) return named.error();
  failure.mode = *named;
  return failure;
}

}  // namespace tarnwick
