#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "engine/web/web_client.h"
#include "engine/web/web_request.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace engine {

// Steps the World until `done` holds, for at most `bound` of wall-clock time; the web pump runs
// in every frame. Returns whether `done` holds.
inline bool StepUntil(testing::TestWorld& world, const std::function<bool()>& done,
                      std::chrono::seconds bound = std::chrono::seconds(30)) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world.Step();
    // Frames need no real time, so give the sockets some instead of spinning.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A local server and a fresh World with its web client. The server is declared first so that
// it outlives the World, whose client closes its connections as it goes.
class WebTest : public ::testing::Test {
 protected:
  bool StepUntilDone(const std::shared_ptr<WebRequest>& request) {
    return StepUntil(world, [&] { return request->IsDone(); });
  }

  testing::LocalHttpServer server;
  testing::TestWorld world;
  WebClient& client = world->Service<WebClient>();
};

}  // namespace engine
