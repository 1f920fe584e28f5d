#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/web/web_client.h"
#include "engine/web/web_request.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace testing {

// A local server and a fresh World with its web client. The server is declared first so that
// it outlives the World, whose client closes its connections as it goes.
class WebTest : public Test {
 protected:
  bool StepUntilDone(const std::shared_ptr<engine::WebRequest>& request) {
    return world.StepUntil([&] { return request->IsDone(); });
  }

  LocalHttpServer server;
  TestWorld world;
  engine::WebClient& client = world->Service<engine::WebClient>();
};

}  // namespace testing
