/*
 * Runs a DevServer inside the test process and asks it over HTTP on the loopback address. The
 * fixture prepares a content tree, a key and default options; a test adjusts the options, calls
 * Start and then sends its requests. Gateway requests are encoded and answers decoded by the
 * client's own HTTP manager, so the two ends are checked against each other. The last two tests
 * call the parsers directly and need no server.
 */
#include "app/dev_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>

#include "engine/core/build_settings.h"
#include "engine/core/json.h"
#include "shell/content/aes.h"
#include "shell/content/http_manager.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace tarnwick {
namespace {

namespace fs = std::filesystem;

const GatewayKey kKey{"test-gateway-key-of-32-character", "test-iv-16-chars"};

class DevServerTest : public ::testing::Test {
 protected:
  DevServerTest() {
    // The key goes into the world's build settings here and into the server's options below, so
    // that client code and server work with the same one.
    world->Service<engine::BuildSettings>().Set("aesKey", kKey.aesKey);
    world->Service<engine::BuildSettings>().Set("aesIv", kKey.aesIv);
    root = world.Root() / "cdn";
    testing::WriteText(root / "catalog_1000.hash", "0123456789abcdef0123456789abcdef");
    testing::WriteText(root / "ui.bundle", std::string(1000, 'u'));
    // This file sits one level above the served root, as the target of the requests that try to
    // leave the tree.
    testing::WriteText(world.Root() / "secret.txt", "outside the tree");
    options.contentRoot = root;
    options.gatewayKey = kKey;
  }

  // Options must be complete before this call, because the server is built from them here. A
  // second call replaces both server and client.
  void Start() {
    server = std::make_unique<DevServer>(options, [this](const std::string& line) {
      // The server's callback appends to `logged` while the test thread may be reading it, so both
      // take this lock.
      std::lock_guard lock(logMutex);
      logged.push_back(line);
    });
    ASSERT_TRUE(server->Start());
    client = std::make_unique<httplib::Client>("127.0.0.1", server->Port());
    client->set_read_timeout(std::chrono::seconds(5));
    // The target is sent as the client encoded it, as the engine's web client does.
    client->set_url_encode(false);
  }

  // The gateway's request as the client's HTTP manager encodes it.
  httplib::Result AskGateway(const Common::Utils::TextMap& parameters) {
    const std::string data = Common::Utils::HTTPManager::Instance().EncodeParams(parameters);
    return client->Get(("/update_addr?data=" + data + "&").c_str());
  }

  // Returns a copy made under the lock, so a test can look through the lines without holding up
  // the server.
  std::vector<std::string> Logged() {
    std::lock_guard lock(logMutex);
    return logged;
  }

  testing::TestWorld world;
  fs::path root;
  DevServerOptions options;
  std::unique_ptr<DevServer> server;
  std::unique_ptr<httplib::Client> client;
  std::mutex logMutex;
  std::vector<std::string> logged;
};

const Common::Utils::TextMap kGoodParameters{
    {"locale", "en_dev"}, {"device", "linux"}, {"platform", "dev"}, {"country_id", "US"}};

engine::Json DecodedServerList(const std::string& body) {
  return engine::Json::parse(Common::Utils::HTTPManager::DecodeAnswerBody(body));
}

TEST_F(DevServerTest, TheGatewayNamesItselfInAnAnswerTheClientDecodes) {
  Start();
  auto answer = AskGateway(kGoodParameters);
  ASSERT_TRUE(answer);
  ASSERT_EQ(answer->status, 200) << answer->body;
  const engine::Json list = DecodedServerList(answer->body);
  EXPECT_EQ(list["update_servers"], engine::Json::array({server->Address()}));

  const std::vector<std::string> lines = Logged();
  // The first line is the address, logged on starting, and the second is the one request.
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], server->Address());
  EXPECT_NE(lines[1].find("GET /update_addr?data="), std::string::npos) << lines[1];
  // The log shows the decrypted parameters, in the order kGoodParameters lists them rather than
  // sorted by name.
  EXPECT_NE(lines[1].find("locale=en_dev&device=linux&platform=dev&country_id=US&"),
            std::string::npos)
      << lines[1];
}

TEST_F(DevServerTest, TheGatewayNamesTheGivenServersOrNone) {
  options.contentUrls = {"http://127.0.0.1:1/a", "http://127.0.0.1:2/b"};
  Start();
  auto answer = AskGateway(kGoodParameters);
  ASSERT_TRUE(answer);
  EXPECT_EQ(DecodedServerList(answer->body)["update_servers"],
            engine::Json::array({"http://127.0.0.1:1/a", "http://127.0.0.1:2/b"}));

  // contentUrls is still set from the first half, so this also shows that emptyServerList wins
  // over it.
  options.emptyServerList = true;
  Start();
  answer = AskGateway(kGoodParameters);
  ASSERT_TRUE(answer);
  EXPECT_EQ(DecodedServerList(answer->body)["update_servers"], engine::Json::array());
}

TEST_F(DevServerTest, TheGatewayRefusesRequestsItCannotRead) {
  Start();
  Common::Utils::TextMap withoutCountry = kGoodParameters;
  // This request decrypts well and lacks just one name, which the answer must mention.
  withoutCountry.erase("country_id");
  auto answer = AskGateway(withoutCountry);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 400);
  EXPECT_NE(answer->body.find("country_id"), std::string::npos);

  // All four names are present, so only the foreign key can be the reason for the refusal.
  const std::string underOtherKey =
      Common::Utils::AES::Encrypt("locale=a&device=b&platform=c&country_id=d&",
                                  "another-gateway-key-32-character", "", kKey.aesIv);
  // In order: no "data" at all, a value that is not Base64, and cipher text under another key.
  for (const std::string& target :
       {std::string("/update_addr"), std::string("/update_addr?data=not-base64!&"),
        "/update_addr?data=" + underOtherKey + "&"}) {
    answer = client->Get(target.c_str());
    ASSERT_TRUE(answer) << target;
    EXPECT_EQ(answer->status, 400) << target;
  }
}

TEST_F(DevServerTest, ServesTheTreeWithItsLengthAndNothingOutsideIt) {
  // The link's own path lies inside the tree and only its target lies outside, so comparing the
  // request path with the root would not be enough to refuse it.
  fs::create_symlink(world.Root() / "secret.txt", root / "link.txt");
  Start();
  auto answer = client->Get("/ui.bundle");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(answer->body, std::string(1000, 'u'));
  EXPECT_EQ(answer->get_header_value("Content-Length"), "1000");

  // "%2e" is an escaped '.' and "%5c" an escaped backslash; they reach the server as written
  // because the client's own encoding is off. A path that leaves the tree must get the same 404 as
  // a missing file.
  for (const char* target :
       {"/../secret.txt", "/%2e%2e/secret.txt", "/link.txt", "/missing", "/", "/..%5csecret.txt"}) {
    answer = client->Get(target);
    ASSERT_TRUE(answer) << target;
    EXPECT_EQ(answer->status, 404) << target;
    EXPECT_EQ(answer->body.find("outside the tree"), std::string::npos) << target;
  }
}

TEST_F(DevServerTest, ThePrivacyTextsOfTheTreeWinOverItsOwn) {
  // Only the second policy is in the tree, so the first must come from the server's built-in text.
  testing::WriteText(root / "policy_2.html", "<p>the tree's agreement</p>");
  Start();
  auto first = client->Get("/policy_1.html");
  auto second = client->Get("/policy_2.html");
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->status, 200);
  EXPECT_NE(first->body.find("Privacy policy"), std::string::npos);
  EXPECT_EQ(second->body, "<p>the tree's agreement</p>");
}

TEST_F(DevServerTest, InjectedStatusesFailTheirCountThenTheFileIsServed) {
  // A count of 2 runs out before the third request, while -1 never runs out.
  options.failures = {{"/ui.bundle", InjectedFailure::Mode::Status404, 2},
                      {"/catalog_1000.hash", InjectedFailure::Mode::Status500, -1}};
  Start();
  std::vector<int> statuses;
  for (int request = 0; request < 3; ++request)
    statuses.push_back(client->Get("/ui.bundle")->status);
  EXPECT_EQ(statuses, (std::vector<int>{404, 404, 200}));
  for (int request = 0; request < 3; ++request) {
    EXPECT_EQ(client->Get("/catalog_1000.hash")->status, 500);
  }
}

TEST_F(DevServerTest, ACutBodyDeclaresTheFullLengthAndEndsHalfWay) {
  options.failures = {{"/ui.bundle", InjectedFailure::Mode::Cut, -1}};
  Start();
  // The header and the byte count are collected while the answer arrives, because a broken
  // transfer leaves no response to inspect afterwards.
  std::size_t received = 0;
  std::string declared;
  auto answer = client->Get(
      "/ui.bundle",
      [&](const httplib::Response& response) {
        declared = response.get_header_value("Content-Length");
        return true;
      },
      [&](const char*, std::size_t length) {
        received += length;
        return true;
      });
  // The connection closes after 500 of the 1000 declared bytes, which the client reports as a
  // failed request.
  EXPECT_FALSE(answer);
  EXPECT_EQ(declared, "1000");
  EXPECT_EQ(received, 500u);
}

TEST_F(DevServerTest, AStalledPathGetsNoAnswerWhileOthersAreServedAndStopEndsIt) {
  options.failures = {{"/catalog_1000.hash", InjectedFailure::Mode::Stall, -1}};
  Start();
  httplib::Client stalled("127.0.0.1", server->Port());
  // The server sends nothing, so this short timeout is what ends the request. A separate client
  // keeps the stalled connection away from the one used next.
  stalled.set_read_timeout(std::chrono::milliseconds(300));
  EXPECT_FALSE(stalled.Get("/catalog_1000.hash"));
  auto other = client->Get("/ui.bundle");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->status, 200);

  // Stop has to release a stalled request rather than wait for it; the 3 seconds are an upper
  // bound for that.
  const auto before = std::chrono::steady_clock::now();
  server->Stop();
  EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(3));
}

TEST(QueryValue, KeepsBase64PaddingAndDecodesEscapes) {
  EXPECT_EQ(QueryValue("/update_addr?data=ab%2Bc/d==&", "data"), "ab+c/d==");
  // "%41" is 4 * 16 + 1 = 65, an 'A', and "%2b" shows that small hex digits are read too.
  EXPECT_EQ(QueryValue("/update_addr?x=1&data=%41%2b&y=2", "data"), "A+");
  EXPECT_EQ(QueryValue("/update_addr?database=1&", "data"), "");
  EXPECT_EQ(QueryValue("/update_addr", "data"), "");
  EXPECT_EQ(QueryValue("/update_addr?data=50%&", "data"), "50%");
}

TEST(ParseInjectedFailure, ReadsPathModeAndCount) {
  struct Case {
    const char* text;
    const char* path;
    InjectedFailure::Mode mode;
    int count;
  };
  const Case cases[] = {
      {"/catalog_1000.hash=500", "/catalog_1000.hash", InjectedFailure::Mode::Status500, -1},
      {"/ui.bundle=404:3", "/ui.bundle", InjectedFailure::Mode::Status404, 3},
      {"/update_addr=stall", "/update_addr", InjectedFailure::Mode::Stall, -1},
      {"/a=b.bundle=cut:1", "/a=b.bundle", InjectedFailure::Mode::Cut, 1},
  };
  for (const Case& c : cases) {
    auto failure = ParseInjectedFailure(c.text);
    ASSERT_TRUE(failure) << c.text << ": " << failure.error().message;
    EXPECT_EQ(failure->path, c.path) << c.text;
    EXPECT_EQ(failure->mode, c.mode) << c.text;
    EXPECT_EQ(failure->count, c.count) << c.text;
  }
  // In order: no '=', no leading '/', an empty path, an unknown mode, a count of zero, a count
  // that is no number, and one with a letter after its digits.
  for (const char* bad : {"/ui.bundle", "ui.bundle=500", "=500", "/ui.bundle=403",
                          "/ui.bundle=500:0", "/ui.bundle=500:x", "/ui.bundle=500:2x"}) {
    EXPECT_FALSE(ParseInjectedFailure(bad)) << bad;
  }
}

}  // namespace
}  // namespace tarnwick
