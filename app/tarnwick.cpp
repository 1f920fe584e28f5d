// The headless client. `tarnwick script --app DIR [--data DIR] [--frames N] [--dt SECONDS]`
// runs the Lua game of a packed application folder without gateways.
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/script_runner.h"

namespace {

constexpr const char* kUsage =
    "usage: tarnwick script --app DIR [--data DIR] [--frames N] [--dt SECONDS]\n";

template <class Number>
bool ParseNumber(const char* text, Number& value) {
  auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
  return error == std::errc() && *end == '\0';
}

// Fills the options from "--name value" pairs; false (with a message) for anything else.
bool ParseScriptOptions(int argc, char** argv, tarnwick::ScriptRunOptions& options) {
  for (int i = 2; i < argc; i += 2) {
    std::string_view name = argv[i];
    if (i + 1 >= argc) {
      std::fprintf(stderr, "tarnwick: %s needs a value\n", argv[i]);
      return false;
    }
    const char* value = argv[i + 1];
    bool ok = true;
    if (name == "--app") {
      options.appFolder = value;
    } else if (name == "--data") {
      options.dataFolder = value;
    } else if (name == "--frames") {
      ok = ParseNumber(value, options.frames) && options.frames >= 0;
    } else if (name == "--dt") {
      ok = ParseNumber(value, options.deltaTime) && options.deltaTime > 0;
    } else {
      std::fprintf(stderr, "tarnwick: unknown option %s\n", argv[i]);
      return false;
    }
    if (!ok) {
      std::fprintf(stderr, "tarnwick: bad value '%s' for %s\n", value, argv[i]);
      return false;
    }
  }
  if (options.appFolder.empty()) {
    std::fprintf(stderr, "tarnwick: --app is required\n");
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || std::string_view(argv[1]) != "script") {
    std::fputs(kUsage, stderr);
    return 2;
  }
  tarnwick::ScriptRunOptions options;
  if (!ParseScriptOptions(argc, argv, options)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  return tarnwick::RunScripts(options);
}
