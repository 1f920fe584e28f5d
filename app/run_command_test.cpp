// The run command's line: its help and the device values it refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "testing/command.h"
#include "testing/test_world.h"

namespace {

// Both tests start the client's run command and judge it by its exit status and its text alone.
// The first looks for the option names and exit statuses in the help. The second passes one bad
// set of device values per run and expects status 2 with a message that points at the value.
TEST(RunCommandLine, HelpDocumentsEveryOptionAndTheExitStatuses) {
  testing::TestWorld world;
  const testing::CommandResult help =
      testing::RunCommand(std::string(TARNWICK_PATH) + " run --help", world.Root());
  EXPECT_EQ(help.status, 0);
  for (const char* text :
       {"--app", "--data", "--frames", "--dt", "--screen", "--safe-area", "--language",
        "--platform", "--yes", "waiting on a popup", "Exit status", "3 when a popup"}) {
    EXPECT_NE(help.out.find(text), std::string::npos) << text;
  }
}

TEST(RunCommandLine, RefusesBadDeviceValuesWithStatusTwo) {
  testing::TestWorld world;
  const std::string app = (world.Root() / "app").string();
  // The application folder exists, so a missing --app path cannot be what causes the status 2.
  std::filesystem::create_directories(app);
  const struct {
    const char* arguments;
    const char* said;
  } cases[] = {
      {"--screen 1080", "WIDTHxHEIGHT"},
      {"--safe-area 0,80,1080", "X,Y,WIDTH,HEIGHT"},
      {"--platform windows", "windows"},
      {"--screen 1080x1920 --safe-area 0,200,1080,1760", "beyond the screen"},
      {"--dt 0.5", "frame-time cap"},
  };
  // In the case beyond the screen each number fits by itself, but the safe area's top edge is 200
  // + 1760 = 1960, above the screen height of 1920.
  for (const auto& c : cases) {
    const testing::CommandResult run =
        testing::RunCommand(std::string(TARNWICK_PATH) + " run --app " + app + " --data " +
                                (world.Root() / "data").string() + " " + c.arguments,
                            world.Root());
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.arguments << ": " << run.err;
  }
}

}  // namespace
