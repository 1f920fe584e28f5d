// The client booting end to end: the tarnwick executable against tarnwick-devserver, from a fresh
// persistent folder.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/json.h"
#include "testing/command.h"
#include "testing/dev_server_process.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace {

namespace fs = std::filesystem;

// A port on 127.0.0.1 that nothing listens on: bound once, then let go.
int RefusingPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  // The port field is still zero here, so the system picks a free port, and getsockname below
  // reads back which one it chose.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof(address));
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  // The socket never listened, so after the close a connection to this port is refused at once
  // instead of waiting for a timeout.
  close(probe);
  return ntohs(address.sin_port);
}

// Each test gets a new fixture, and so its own packed application, server tree and data folder. A
// test starts the server first, because the address it writes with SetGateways holds a port known
// only once the server is up, and runs the client last.
class BootEndToEnd : public ::testing::Test {
 protected:
  // The sample packed as the application, and with content version 2 as the server's tree.
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs against a
    // half-packed application.
    ASSERT_EQ(Pack(TARNWICK_SAMPLE_PATH, root / "packed"), 0);
    fs::copy(TARNWICK_SAMPLE_PATH, root / "newer-source", fs::copy_options::recursive);
    // Only the copy is changed, before it is packed. The application under packed/ keeps the
    // sample's own content, so "content version 2" in a client's output can only have come from
    // the server.
    testing::WriteText(root / "newer-source/Assets/Scripts/Content.txt", "return { version = 2 }");
    ASSERT_EQ(Pack(root / "newer-source", root / "newer"), 0);
  }

  int Pack(const fs::path& source, const fs::path& out) {
    return testing::RunCommand(
               std::string(TARNWICK_PACK_PATH) + " " + source.string() + " " + out.string(), root)
        .status;
  }

  std::unique_ptr<testing::DevServerProcess> StartServer(std::vector<std::string> options = {}) {
    // The caller's options stay in front, so a test's "--fail" pair is followed by the tree and
    // the settings file that each server here needs.
    options.insert(options.end(),
                   {"--cdn", (root / "newer/cdn").string(), "--settings", settings.string()});
    auto server = std::make_unique<testing::DevServerProcess>(TARNWICK_DEVSERVER_PATH, options,
                                                              root / "server");
    // EXPECT rather than ASSERT, because GoogleTest's fatal assertions work only in functions that
    // return void.
    EXPECT_TRUE(server->Started()) << server->Errors();
    return server;
  }

  // Points the application's gateway lists at these addresses (each ending "update_addr?").
  void SetGateways(const std::string& key, const std::vector<std::string>& gateways) {
    // Reads and rewrites the whole file so that the other settings survive; only the list under
    // the key is replaced. Call it before Run, since the client is a separate process that is
    // handed this application folder.
    engine::Json values = engine::Json::parse(testing::ReadText(settings));
    values[key] = gateways;
    testing::WriteText(settings, values.dump(2));
  }

  // Runs the client with its input off a terminal.
  testing::CommandResult Run(const std::string& arguments) {
    // The data folder is the same for each run of a test, so a second Run starts with what the
    // first one stored.
    return testing::RunCommand(std::string(TARNWICK_PATH) + " run --app " + app.string() +
                                   " --data " + data.string() + " " + arguments + " < /dev/null",
                               root / "run");
  }

  // The index is a position in the server's request list: 0 gives the whole list, and the size
  // noted between two runs gives just the second run's requests.
  std::vector<std::string> PathsAskedSince(const testing::DevServerProcess& server,
                                           std::size_t first) {
    std::vector<std::string> paths;
    const std::vector<std::string> lines = server.Requests();
    for (std::size_t i = first; i < lines.size(); ++i)
      paths.push_back(testing::RequestPath(lines[i]));
    return paths;
  }

  static int Count(const std::vector<std::string>& paths, const std::string& path) {
    return static_cast<int>(std::count(paths.begin(), paths.end(), path));
  }

  // Matches on the suffix, so the tests need not know how the packed bundles are named.
  static int Bundles(const std::vector<std::string>& paths) {
    return static_cast<int>(std::count_if(
        paths.begin(), paths.end(), [](const std::string& p) { return p.ends_with(".bundle"); }));
  }

  // Members are initialised in the order they are declared, and each path below is built from one
  // above it, so this order must be kept.
  testing::TestWorld world;
  fs::path root = world.Root();
  fs::path app = root / "packed/app";
  fs::path settings = app / "build-settings.json";
  fs::path data = root / "data";
};

TEST_F(BootEndToEnd, TheFirstStartDownloadsTheNewContentAndTheSecondNothing) {
  auto server = StartServer();
  SetGateways("arrDevCDN", {server->Address() + "/update_addr?"});

  const testing::CommandResult first = Run("--yes");
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_NE(first.out.find("Init\n"), std::string::npos) << first.out;
  EXPECT_NE(first.out.find("content version 2, content server '" + server->Address() + "'"),
            std::string::npos)
      << first.out;
  const std::vector<std::string> firstPaths = PathsAskedSince(*server, 0);
  // The hash is fetched into the cache, then again by the catalog check.
  EXPECT_EQ(Count(firstPaths, "/update_addr"), 1);
  EXPECT_EQ(Count(firstPaths, "/catalog_1000.hash"), 2);
  EXPECT_EQ(Count(firstPaths, "/version.txt"), 1);
  EXPECT_EQ(Count(firstPaths, "/catalog_1000.json"), 1);
  EXPECT_GE(Bundles(firstPaths), 1);

  // Marks where the first run's requests end, so that the second run can be counted apart from
  // them.
  const std::size_t seen = server->Requests().size();
  const testing::CommandResult second = Run("--yes");
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_NE(second.out.find("content version 2"), std::string::npos) << second.out;
  EXPECT_EQ(second.err.find("waiting on a popup"), std::string::npos);
  const std::vector<std::string> secondPaths = PathsAskedSince(*server, seen);
  EXPECT_EQ(Count(secondPaths, "/update_addr"), 1);
  EXPECT_EQ(Count(secondPaths, "/catalog_1000.hash"), 2);
  EXPECT_EQ(Count(secondPaths, "/version.txt"), 1);
  // The second run still asks the gateway, the version and the hash, but fetches no catalog and no
  // bundle: what the first run stored is enough.
  EXPECT_EQ(Count(secondPaths, "/catalog_1000.json"), 0);
  EXPECT_EQ(Bundles(secondPaths), 0);
}

TEST_F(BootEndToEnd, ANonDebugBuildFailsOverToItsSecondPublicGateway) {
  // With isDebug false the client is expected to read the list arrPubCDN, where the other tests
  // fill arrDevCDN.
  testing::WriteText(app / "aa/version.txt", R"(VersionInfo = {
    app_ver = "1.0.0", app_ver_code = 1, enable_update = true, gateway = "pub",
    gatelist = { pub = { isDebug = false, locale = "en", device = "linux", platform = "pub" } },
})");
  auto server = StartServer();
  const std::string refusing = "http://127.0.0.1:" + std::to_string(RefusingPort());
  // Only the second of the four addresses answers. A run that succeeds has therefore got past the
  // refused first one, and the single gateway request counted below shows that the server was
  // asked once.
  SetGateways("arrPubCDN", {refusing + "/update_addr?", server->Address() + "/update_addr?",
                            refusing + "/third/update_addr?", refusing + "/fourth/update_addr?"});

  const testing::CommandResult run = Run("--yes");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("content version 2"), std::string::npos) << run.out;
  EXPECT_EQ(server->RequestCount("/update_addr"), 1);
}

TEST_F(BootEndToEnd, APopupWithoutAPlayerStopsTheRunWithItsText) {
  auto server = StartServer();
  SetGateways("arrDevCDN", {server->Address() + "/update_addr?"});

  // Without --yes and without a terminal nobody can answer the popup, so the run must end with its
  // own status, 3, and print the popup's text.
  const testing::CommandResult run = Run("");
  EXPECT_EQ(run.status, 3) << run.err;
  EXPECT_NE(run.err.find("waiting on a popup: New content is ready: version 1.0.0(1001), "),
            std::string::npos)
      << run.err;
  // The popup comes before the download: the game has not started and no bundle has been asked
  // for.
  EXPECT_EQ(run.out.find("Init"), std::string::npos);
  EXPECT_EQ(Bundles(PathsAskedSince(*server, 0)), 0);
}

TEST_F(BootEndToEnd, ABootThatCannotReachItsContentSaysWhereItStopped) {
  // The server answers 404 for the catalog while the gateway, the hash and the version still work,
  // so the boot gets part of the way and then cannot finish.
  auto server = StartServer({"--fail", "/catalog_1000.json=404"});
  SetGateways("arrDevCDN", {server->Address() + "/update_addr?"});

  // The frame limit ends a boot that would not complete, and the same number must appear in the
  // message. With --yes a popup cannot end the run first with status 3.
  const testing::CommandResult run = Run("--yes --frames 150");
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_NE(run.err.find("tarnwick: the boot stopped after 150 frames"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("before the Lua game started"), std::string::npos) << run.err;
}

}  // namespace
