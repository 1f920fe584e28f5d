// tarnwick-devserver as a program: its command line, its first line and its request log.
#include <gtest/gtest.h>
#include <httplib.h>

#include "testing/command.h"
#include "testing/dev_server_process.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace {

// The key is 32 characters and the IV 16, the lengths the server asks of its settings.
const char* kSettings =
    R"({"aesKey": "test-gateway-key-of-32-character", "aesIv": "test-iv-16-chars"})";

class DevServerCommandTest : public ::testing::Test {
 protected:
  DevServerCommandTest() {
    // These 32 characters are the "32 bytes" that the request log reports for the file.
    testing::WriteText(world.Root() / "cdn/catalog_1000.hash", "0123456789abcdef0123456789abcdef");
    testing::WriteText(world.Root() / "build-settings.json", kSettings);
  }

  std::string Run(const std::string& arguments) {
    return std::string(TARNWICK_DEVSERVER_PATH) + " " + arguments;
  }

  testing::TestWorld world;
};

TEST_F(DevServerCommandTest, PrintsItsAddressFirstThenEveryRequest) {
  // ":1" makes only the first request for the path fail. The second goes to the tree, which has no
  // such file, hence 500 and then 404.
  testing::DevServerProcess server(
      TARNWICK_DEVSERVER_PATH,
      {"--cdn", (world.Root() / "cdn").string(), "--fail", "/missing.bundle=500:1"},
      world.Root() / "server");
  ASSERT_TRUE(server.Started()) << server.Errors();
  EXPECT_EQ(server.Address(), "http://127.0.0.1:" + std::to_string(server.Port()));
  httplib::Client client("127.0.0.1", server.Port());
  ASSERT_EQ(client.Get("/catalog_1000.hash")->status, 200);
  ASSERT_EQ(client.Get("/missing.bundle")->status, 500);
  ASSERT_EQ(client.Get("/missing.bundle")->status, 404);
  // The whole list is compared, so the order counts and an extra line would fail the test.
  // "(injected)" tells a failure made on purpose from a genuine one.
  EXPECT_EQ(server.Requests(), (std::vector<std::string>{"GET /catalog_1000.hash -> 200, 32 bytes",
                                                         "GET /missing.bundle -> 500 (injected)",
                                                         "GET /missing.bundle -> 404"}));
  // Both requests count, whichever way they were answered.
  EXPECT_EQ(server.RequestCount("/missing.bundle"), 2);
}

TEST_F(DevServerCommandTest, HelpDocumentsEveryOption) {
  const testing::CommandResult help = testing::RunCommand(Run("--help"), world.Root() / "help");
  EXPECT_EQ(help.status, 0);
  // The last three entries are words of the help text rather than options.
  for (const char* option : {"--cdn", "--settings", "--port", "--content-url",
                             "--empty-server-list", "--fail", "stall", "cut", "Exit status"}) {
    EXPECT_NE(help.out.find(option), std::string::npos) << option;
  }
}

TEST_F(DevServerCommandTest, RefusesUnusableArguments) {
  // The file is valid JSON, so the run gets as far as checking the length of the key, here 5
  // characters.
  testing::WriteText(world.Root() / "short-key.json", R"({"aesKey": "short", "aesIv": "x"})");
  const std::string cdn = (world.Root() / "cdn").string();
  // Each case pairs a command line with a part of the message it must produce. The `cdn` folder
  // given in the middle cases exists, which leaves the other argument as the only reason to
  // refuse.
  const struct {
    std::string arguments;
    const char* said;
  } cases[] = {
      {"", "--cdn, --settings or both"},
      {"--cdn " + cdn + " --unknown", "unknown argument"},
      {"--cdn " + cdn + " --fail /a=418", "unknown failure mode"},
      {"--settings " + (world.Root() / "short-key.json").string(), "\"aesKey\" must have 32"},
      {"--cdn " + (world.Root() / "none").string(), "--cdn"},
  };
  for (const auto& c : cases) {
    const testing::CommandResult run = testing::RunCommand(Run(c.arguments), world.Root() / "bad");
    EXPECT_EQ(run.status, 2) << c.arguments;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.arguments << ": " << run.err;
  }
}

TEST_F(DevServerCommandTest, APortInUseIsSaidAndExitsOne) {
  // The first server must stay alive until the end of the test, because the second is told to
  // listen on the port it holds.
  testing::DevServerProcess first(TARNWICK_DEVSERVER_PATH,
                                  {"--settings", (world.Root() / "build-settings.json").string()},
                                  world.Root() / "first");
  ASSERT_TRUE(first.Started());
  const testing::CommandResult second = testing::RunCommand(
      Run("--cdn " + (world.Root() / "cdn").string() + " --port " + std::to_string(first.Port())),
      world.Root() / "second");
  // Status 1 keeps a failure to listen apart from the 2 that refused arguments give.
  EXPECT_EQ(second.status, 1);
  EXPECT_NE(second.err.find("cannot listen"), std::string::npos) << second.err;
}

}  // namespace
