// Runs the dev runner on the packed sample application and reads what the game printed.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "testing/files.h"
#include "testing/test_world.h"

namespace {

namespace fs = std::filesystem;

int RunCommand(const std::string& command) {
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Packs the sample application into <root>/sample; whether tarnwick-pack succeeded.
bool PackSample(testing::TestWorld& world) {
  return RunCommand(std::string(TARNWICK_PACK_PATH) + " " + TARNWICK_SAMPLE_PATH + " " +
                    (world.Root() / "sample").string() + " > /dev/null") == 0;
}

TEST(ScriptRunner, RunsTheSampleGameUntilItQuits) {
  testing::TestWorld world;
  const fs::path app = world.Root() / "sample/app";
  ASSERT_TRUE(PackSample(world));
  const fs::path printed = world.Root() / "stdout.txt";
  const fs::path logged = world.Root() / "stderr.txt";
  int status = RunCommand(std::string(TARNWICK_PATH) + " script --app " + app.string() +
                          " --data " + (world.Root() / "data").string() + " --frames 300 > " +
                          printed.string() + " 2> " + logged.string());
  EXPECT_EQ(status, 0) << testing::ReadText(logged);
  std::string output = testing::ReadText(printed);
  EXPECT_NE(output.find("Awake"), std::string::npos) << output;
  EXPECT_NE(output.find("Init"), std::string::npos) << output;
  EXPECT_NE(output.find("ran 90 frames"), std::string::npos) << output;
  EXPECT_NE(output.find("Quit"), std::string::npos) << output;
}

TEST(ScriptRunner, TheSampleGameCountsItsRunsInTheKeyStore) {
  testing::TestWorld world;
  const fs::path app = world.Root() / "sample/app";
  ASSERT_TRUE(PackSample(world));
  const fs::path data = world.Root() / "data";
  const fs::path printed = world.Root() / "stdout.txt";
  const std::string run = "TARNWICK_SYSTEM_LANGUAGE=German " + std::string(TARNWICK_PATH) +
                          " script --app " + app.string() + " --data " + data.string() + " > " +
                          printed.string() + " 2> /dev/null";
  ASSERT_EQ(RunCommand(run), 0);
  ASSERT_EQ(RunCommand(run), 0);
  EXPECT_NE(testing::ReadText(printed).find(
                "run 2 in German, gateway http://127.0.0.1:8701/update_addr? of 1"),
            std::string::npos)
      << testing::ReadText(printed);
  EXPECT_EQ(testing::ReadText(data / "versionCode"),
            "\xEF\xBB\xBFUnknowName = {\n    [\"sample_runs\"] = 2,\n}\n");
}

TEST(ScriptRunner, FailsWhenTheFolderHoldsNoGame) {
  testing::TestWorld world;
  testing::WriteText(world.Root() / "empty/placeholder", "");
  EXPECT_EQ(RunCommand(std::string(TARNWICK_PATH) + " script --app " +
                       (world.Root() / "nowhere").string() + " 2> /dev/null"),
            2);
  EXPECT_EQ(RunCommand(std::string(TARNWICK_PATH) + " script 2> /dev/null"), 2);
  EXPECT_EQ(RunCommand(std::string(TARNWICK_PATH) + " script --app " +
                       (world.Root() / "empty").string() + " --frames x 2> /dev/null"),
            2);
}

}  // namespace
