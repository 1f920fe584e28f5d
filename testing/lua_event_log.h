#pragma once

#include <string>
#include <vector>

#include "testing/test_world.h"

namespace testing {

// Packs an entry module whose event dispatcher records every event and starts the World's Lua
// host on it, so that a test reads the events the shell raised through the host's event bus.
class LuaEventLog {
 public:
  // Each failure to start is the test's failure.
  explicit LuaEventLog(TestWorld& world);

  // Every event so far, oldest first: the name, then each argument as its Lua type, ":" and
  // its text ("FS_CMD_X string:a boolean:true nil:nil").
  std::vector<std::string> Events() const;
};

}  // namespace testing
