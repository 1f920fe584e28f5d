#pragma once

#include <string>

#include "engine/core/expected.h"

namespace tarnwick {

// How the dev server fails requests for one path, to show what a client does then.
struct InjectedFailure {
  enum class Mode { Status500, Status404, Stall, Cut };

  std::string path;  // the request path, without the query ("/catalog_1000.hash")
  Mode mode = Mode::Status500;
  int count = -1;  // how many requests fail before the path is served again; -1: every one
};

// Reads "PATH=MODE" or "PATH=MODE:COUNT", MODE one of 500, 404, stall (no answer until the server
// stops) and cut (the full Content-Length declared, half the body sent, the connection closed).
engine::Expected<InjectedFailure> ParseInjectedFailure(const std::string& text);

}  // namespace tarnwick
