/*
 * Tests HTTPManager against small HTTP servers run inside the test, inside a TestWorld that is
 * stepped by hand. Requests and routines advance only as the world is stepped, so a test starts an
 * operation, steps until a callback or IsDone() shows the end, and then checks the request, the
 * log, the files or what the server received. The raw listener serves for checks of the exact
 * bytes sent, the other server for chosen answers. Each test gets a fresh world, and with it a
 * fresh header table and log.
 */
#include "shell/content/http_manager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "engine/content/asset_bundle.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/build_settings.h"
#include "engine/web/web_request.h"
#include "shell/content/aes.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
#include "testing/raw_http_listener.h"
#include "testing/test_world.h"
#include "testing/zone_scope.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;
using engine::WebRequest;
using engine::WebRequestResult;
using Header = testing::RawHttpListener::Header;

// The fixture puts these in the build settings, so that encryption and decryption in a test use
// the same key and start vector.
constexpr char kKey[] = "0123456789abcdef0123456789abcdef";
constexpr char kIv[] = "fedcba9876543210";

// The target type for DecodeResult. After a failed request it returns Answer{}, whose `code` is 0.
struct Answer {
  int code;
  std::string body;
};
ENGINE_JSON_FIELDS(Answer, code, body)

class HttpManagerTest : public ::testing::Test {
 protected:
  // Runs before each test body, so the keys are there before anything is encrypted, and the
  // version reader before HEADERS() first builds its table.
  HttpManagerTest() {
    auto& settings = world->Service<engine::BuildSettings>();
    settings.Set("aesKey", kKey);
    settings.Set("aesIv", kIv);
    HTTPManager::AppVersionOf(world.World()) = [] { return std::string("4.5.6"); };
  }

  // A timeout fails the test, but the ASSERT returns only from this helper: the test body goes on
  // after it.
  void StepUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(world.StepUntil(done, std::chrono::seconds(20))) << "timed out";
  }

  // The object is a singleton shared by all tests; the header table and version reader are kept in
  // the world instead.
  HTTPManager& http() { return HTTPManager::Instance(); }

  testing::TestWorld world;
};

// Compares the whole request line and the ordered header list, so an added, dropped or moved entry
// in the default table fails here.
TEST_F(HttpManagerTest, TheGatewayGetCarriesTheEncryptedFormAndTheHeaderTableInOrder) {
  // POSIX zone names have the sign reversed: "Etc/GMT-3" is three hours ahead of UTC, hence
  // "GMT+3" below. It must be set before HEADERS() is called, as the table stores the zone when it
  // is made.
  testing::ZoneScope zone("Etc/GMT-3");
  testing::RawHttpListener gateway;
  const TextMap params{{"ver", "1.0.0"}, {"pf", "uqa"}, {"q", "a&b=c"}};
  const std::string encoded = http().EncodeParams(params);
  std::shared_ptr<WebRequest> request = http().SendGet(
      gateway.Url("/update_addr?"), HTTPManager::HEADERS().get(), {{"data", encoded}});
  request->Send();
  StepUntil([&] { return request->IsDone(); });

  EXPECT_EQ(gateway.RequestLine(), "GET /update_addr?data=" + encoded + "& HTTP/1.1");
  std::vector<Header> sent = gateway.Headers();
  // Host comes from the client and holds the listener's address, so it is not part of the table
  // under test.
  std::erase_if(sent, [](const Header& header) { return header.first == "Host"; });
  EXPECT_EQ(sent, (std::vector<Header>{{"User-Agent", "Tarnwick client"},
                                       {"content-type", "application/x-www-form-urlencoded"},
                                       {"Accept-Encoding", "gzip"},
                                       {"requestindex", "0"},
                                       {"Udid", "1"},
                                       {"sig", "sig"},
                                       {"Appid", "slg.free.rpg.mmo.zib.ravelkeep"},
                                       {"resv", "15314"},
                                       {"clientv", "4.5.6"},
                                       {"Locale", "us"},
                                       {"shiqu", "GMT+3"}}));

  // Undoes the escaping by hand. No "%" may be left afterwards, which shows that "%2B" is the only
  // escape used.
  std::string cipher = encoded;
  for (std::size_t at; (at = cipher.find("%2B")) != std::string::npos;) cipher.replace(at, 3, "+");
  EXPECT_EQ(cipher.find('%'), std::string::npos);
  // The value "a&b=c" appears unescaped inside the text, and the last pair also ends in "&".
  EXPECT_EQ(AES::Decrypt(cipher), "ver=1.0.0&pf=uqa&q=a&b=c&");
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "Send Http Request Get url->" +
                                                     gateway.Url("/update_addr?") +
                                                     ", params->data=" + encoded + "&"));
}

TEST_F(HttpManagerTest, EncodeParamsWritesEveryPlusAsAnEscape) {
  // Enough different texts that some cipher text holds "+", "/" and "=".
  bool sawPlus = false;
  for (int i = 0; i < 64; ++i) {
    const std::string encoded = http().EncodeParams({{"n", std::to_string(i)}});
    EXPECT_EQ(encoded.find('+'), std::string::npos);
    sawPlus = sawPlus || encoded.find("%2B") != std::string::npos;
  }
  // Without this the loop would prove nothing if no cipher text had happened to hold a "+".
  EXPECT_TRUE(sawPlus);
  // An empty form still encrypts to one AES block: 16 bytes, which Base64 writes as 24 characters.
  EXPECT_EQ(http().EncodeParams({}).size(), 24u);
}

// Two calls must give the same table, or the edit would be lost. Changing an existing key also
// keeps the order, so "User-Agent" is still first.
TEST_F(HttpManagerTest, HeadersAreSharedAndEditsReachLaterRequests) {
  HTTPManager::HEADERS()->insert_or_assign("clientv", "9.9.9");
  EXPECT_EQ(HTTPManager::HEADERS()->at("clientv"), "9.9.9");
  EXPECT_EQ(HTTPManager::HEADERS()->begin()->first, "User-Agent");
}

// The lower-case "get" is deliberate input: only the exact text "GET" selects a GET.
TEST_F(HttpManagerTest, SendHttpRequestPostsTheFormForAnyMethodButGet) {
  testing::RawHttpListener server;
  int calls = 0;
  std::shared_ptr<WebRequest> seen;
  http().SendHttpRequest(server.Url("/api"), "get", {{"k", "v"}},
                         [&](std::shared_ptr<WebRequest> request) {
                           ++calls;
                           seen = std::move(request);
                         });
  StepUntil([&] { return calls > 0; });
  // Steps on for a few frames so that a second callback would show up in the count.
  world.Step(3);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(server.RequestLine(), "POST /api HTTP/1.1");
  EXPECT_EQ(server.Captures().at(0).body, "k=v&");
  EXPECT_EQ(seen->Result(), WebRequestResult::Success);
}

// The same 404 goes through three operations: TouchFile logs it as Log, SendHttpRequest as Error,
// and Get not at all.
TEST_F(HttpManagerTest, FailuresAreLoggedAtTheLevelOfTheirOperation) {
  testing::LocalHttpServer server;
  server.ServeStatus("/gone", 404);
  int calls = 0;
  const HTTPResult count = [&](std::shared_ptr<WebRequest>) { ++calls; };
  http().TouchFile(server.Url("/gone"), count);
  StepUntil([&] { return calls == 1; });
  EXPECT_EQ(server.LastRequest("/gone")->method, "HEAD");
  EXPECT_TRUE(world.Logged(engine::LogType::Log, "HTTP/1.1 404 Not Found"));
  http().SendHttpRequest(server.Url("/gone"), "POST", {}, count);
  StepUntil([&] { return calls == 2; });
  EXPECT_TRUE(world.Logged(engine::LogType::Error, "HTTP/1.1 404 Not Found"));
  // Clears the lines of the first two operations, which would otherwise fail the checks that Get
  // logs nothing.
  world.ClearLogs();
  http().Get(server.Url("/gone"), nullptr, count);
  StepUntil([&] { return calls == 3; });
  EXPECT_FALSE(world.Logged(engine::LogType::Log, "HTTP/1.1 404 Not Found"));
  EXPECT_TRUE(world.Messages(engine::LogType::Error).empty());
}

TEST_F(HttpManagerTest, DecodeResultDropsTheWrappingAndReadsTheJson) {
  testing::LocalHttpServer server;
  const std::string cipher = AES::Encrypt(R"({"code": 7, "body": "hi"})");
  // The quotes are the two wrapping characters that decoding drops.
  server.ServeText("/answer", "\"" + cipher + "\"");
  server.ServeStatus("/broken", 500, "oops");
  std::shared_ptr<WebRequest> good = http().SendGet(server.Url("/answer?"), nullptr, {});
  std::shared_ptr<WebRequest> bad = http().SendGet(server.Url("/broken?"), nullptr, {});
  // SendGet only builds the request, so the test has to send both itself.
  good->Send();
  bad->Send();
  StepUntil([&] { return good->IsDone() && bad->IsDone(); });

  Answer answer = http().DecodeResult<Answer>(*good);
  EXPECT_EQ(answer.code, 7);
  EXPECT_EQ(answer.body, "hi");
  EXPECT_TRUE(world.Logged(engine::LogType::Log, R"(result->{"code": 7, "body": "hi"})"));

  world.ClearLogs();
  // The failed request does not raise: its error is logged once and a default Answer comes back,
  // with "oops" never decoded.
  Answer none = http().DecodeResult<Answer>(*bad);
  EXPECT_EQ(none.code, 0);
  EXPECT_EQ(world.Messages(engine::LogType::Error).size(), 1u);
}

// A 404 has a body too, so this checks that an error page does not end up in the target file.
TEST_F(HttpManagerTest, DownloadFileOfAMissingFileCallsBackOnceAndLeavesTheOldFile) {
  testing::LocalHttpServer server;
  server.ServeStatus("/missing.bin", 404);
  const std::string target = (world.Root() / "out/file.bin").string();
  testing::WriteText(target, "old");
  int calls = 0;
  std::shared_ptr<WebRequest> seen;
  int progressCalls = 0;
  http().DownloadFile(
      server.Url("/missing.bin"), target,
      [&](std::shared_ptr<WebRequest> request) {
        ++calls;
        seen = std::move(request);
      },
      [&](float, std::uint64_t, std::uint64_t) { ++progressCalls; });
  StepUntil([&] { return calls > 0; });
  world.Step(3);
  EXPECT_EQ(calls, 1);
  // At least one report is certain, because one is made after the transfer has ended.
  EXPECT_GE(progressCalls, 1);
  EXPECT_EQ(seen->Result(), WebRequestResult::ProtocolError);
  EXPECT_EQ(seen->ResponseCode(), 404);
  EXPECT_EQ(testing::ReadText(target), "old");
  // The old file must be the only one in the folder, so nothing partly written was left beside it.
  EXPECT_EQ(testing::FileNames(world.Root() / "out"), std::vector<std::string>{"file.bin"});
}

// Runs a complete and a broken download at the same time. The first target lies in folders that do
// not exist yet, the second over an older file.
TEST_F(HttpManagerTest, DownloadFileReplacesTheTargetOnlyWhenComplete) {
  testing::LocalHttpServer server;
  server.ServeText("/file.bin", "fresh contents");
  server.ServeCutShort("/cut.bin", "half", 100);
  const std::string target = (world.Root() / "new/dir/file.bin").string();
  const std::string cutTarget = (world.Root() / "cut.bin").string();
  testing::WriteText(cutTarget, "old");
  std::vector<WebRequestResult> results;
  std::uint64_t lastTotal = 0;
  http().DownloadFile(
      server.Url("/file.bin"), target,
      [&](std::shared_ptr<WebRequest> request) { results.push_back(request->Result()); },
      [&](float, std::uint64_t, std::uint64_t total) { lastTotal = total; });
  http().DownloadFile(server.Url("/cut.bin"), cutTarget, [&](std::shared_ptr<WebRequest> request) {
    results.push_back(request->Result());
  });
  // The two may end in either order, so only the number of results is awaited.
  StepUntil([&] { return results.size() == 2; });
  EXPECT_EQ(testing::ReadText(target), "fresh contents");
  // "fresh contents" is 14 characters long.
  EXPECT_EQ(lastTotal, 14u);  // known at the end even when the transfer was never seen running
  EXPECT_EQ(testing::ReadText(cutTarget), "old");
  // Only files directly in the root are listed, so "new" does not appear and a leftover of the cut
  // download would.
  EXPECT_EQ(testing::FileNames(world.Root()), std::vector<std::string>{"cut.bin"});
  EXPECT_TRUE(world.Logged(
      engine::LogType::Log,
      "Start download file _url-->" + server.Url("/file.bin") + " to file-->" + target));
}

// The transfer itself succeeds here; what fails is putting the file in place of a folder, and that
// has to turn the request's result into an error.
TEST_F(HttpManagerTest, DownloadFileIntoAFolderFailsAndLeavesTheFolder) {
  testing::LocalHttpServer server;
  server.ServeText("/file.bin", "contents");
  const fs::path target = world.Root() / "taken";
  fs::create_directories(target / "inside");
  std::vector<WebRequestResult> results;
  http().DownloadFile(
      server.Url("/file.bin"), target.string(),
      [&](std::shared_ptr<WebRequest> request) { results.push_back(request->Result()); });
  StepUntil([&] { return !results.empty(); });
  world.Step(3);
  EXPECT_EQ(results, std::vector<WebRequestResult>{WebRequestResult::DataProcessingError});
  EXPECT_TRUE(fs::is_directory(target / "inside"));
  // The folder "taken" is not listed, so an empty list means that no temporary file stayed behind.
  EXPECT_TRUE(testing::FileNames(world.Root()).empty());
}

// The callback throws on each report, yet the file must be complete and the result callback run
// once. The exception is found in the log instead.
TEST_F(HttpManagerTest, AProgressCallbackThatRaisesIsLoggedAndTheDownloadEnds) {
  testing::LocalHttpServer server;
  server.ServeText("/file.bin", "contents");
  const std::string target = (world.Root() / "file.bin").string();
  int calls = 0;
  http().DownloadFile(
      server.Url("/file.bin"), target, [&](std::shared_ptr<WebRequest>) { ++calls; },
      [](float, std::uint64_t, std::uint64_t) { throw std::runtime_error("bad"); });
  StepUntil([&] { return calls > 0; });
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(testing::ReadText(target), "contents");
  EXPECT_FALSE(world.Messages(engine::LogType::Exception).empty());
}

TEST_F(HttpManagerTest, DecodeResultOfARequestStillRunningIsRefused) {
  testing::LocalHttpServer server;
  server.ServeDelayed("/slow", std::chrono::seconds(30), "late");
  std::shared_ptr<WebRequest> request = http().SendGet(server.Url("/slow?"), nullptr, {});
  request->Send();
  // The request has been sent but has not ended, which is a caller's mistake and raises, unlike a
  // failed request.
  EXPECT_THROW(http().DecodeResultText(*request), std::logic_error);
  server.Release();
}

// A chunked answer carries no Content-Length, so the total has to be 0 in every report, including
// the last.
TEST_F(HttpManagerTest, DownloadFileWithoutALengthReportsATotalOfZero) {
  testing::LocalHttpServer server;
  server.ServeChunked("/chunked.bin", {"abc", "def"}, true);
  std::vector<std::uint64_t> totals;
  bool done = false;
  http().DownloadFile(
      server.Url("/chunked.bin"), (world.Root() / "c.bin").string(),
      [&](std::shared_ptr<WebRequest>) { done = true; },
      [&](float, std::uint64_t, std::uint64_t total) { totals.push_back(total); });
  // Waits for several reports before the server is released, so that totals seen during the
  // transfer are checked and not just the final one.
  StepUntil([&] { return totals.size() >= 3; });
  server.Release();
  StepUntil([&] { return done; });
  EXPECT_EQ(testing::ReadText(world.Root() / "c.bin"), "abcdef");
  for (std::uint64_t total : totals) EXPECT_EQ(total, 0u);
}

// The answer is delayed by 30 seconds and StepUntil gives up after 20, so only the timeout of 1
// passed below can end the request in time.
TEST_F(HttpManagerTest, DownloadFileTimesOut) {
  testing::LocalHttpServer server;
  server.ServeDelayed("/slow.bin", std::chrono::seconds(30), "late");
  std::shared_ptr<WebRequest> seen;
  http().DownloadFile(
      server.Url("/slow.bin"), (world.Root() / "slow.bin").string(),
      [&](std::shared_ptr<WebRequest> request) { seen = std::move(request); }, {}, 1);
  StepUntil([&] { return seen != nullptr; });
  EXPECT_EQ(seen->Result(), WebRequestResult::ConnectionError);
  // No file may appear under the target name when nothing arrived.
  EXPECT_FALSE(fs::exists(world.Root() / "slow.bin"));
  server.Release();
}

TEST_F(HttpManagerTest, UploadFileSendsThePictureAndItsFieldsWithFourHeaders) {
  testing::RawHttpListener server;
  bool done = false;
  std::vector<std::uint64_t> totals;
  // The 12 characters of Base64 decode to the 8-byte PNG signature, which is looked for in the
  // body below. The name "ignored" is not sent.
  http().UploadFile(
      server.Url("/avatar"), "iVBORw0KGgo=", "ignored", "42", "s1",
      [&](std::shared_ptr<WebRequest>) { done = true; },
      [&](float, std::uint64_t, std::uint64_t total) { totals.push_back(total); });
  StepUntil([&] { return done; });
  const auto capture = server.Captures().at(0);
  EXPECT_EQ(capture.requestLine, "POST /avatar HTTP/1.1");
  std::vector<Header> given;
  // Drops the headers that depend on the address or the body, leaving the four that UploadFile
  // sets, in their order.
  for (const Header& header : capture.headers) {
    if (header.first != "Host" && header.first != "Content-Length" &&
        header.first != "Content-Type") {
      given.push_back(header);
    }
  }
  EXPECT_EQ(given, (std::vector<Header>{{"User-Agent", "Tarnwick client"},
                                        {"Accept-Encoding", "gzip"},
                                        {"Charset", "utf-8"},
                                        {"connection", "keep-alive"}}));
  EXPECT_NE(capture.body.find("name=\"picture\"; filename=\"avatar.png\""), std::string::npos);
  EXPECT_NE(capture.body.find("Content-Type: image/png"), std::string::npos);
  EXPECT_NE(capture.body.find(std::string("\x89PNG\r\n\x1a\n", 8)), std::string::npos);
  EXPECT_NE(capture.body.find("name=\"user_id\"\r\n\r\n42"), std::string::npos);
  EXPECT_NE(capture.body.find("name=\"server\"\r\n\r\ns1"), std::string::npos);
  // The total is the length of the Base64 text, 12, and not the 8 bytes it decodes to. The loop
  // also passes when no progress was reported.
  for (std::uint64_t total : totals) EXPECT_EQ(total, 12u);
}

// The space and the "!" make the text invalid Base64. The caller must still get its one callback,
// with a request that has ended but was never sent.
TEST_F(HttpManagerTest, UploadFileOfTextThatIsNotBase64SendsNothing) {
  testing::RawHttpListener server;
  int calls = 0;
  std::shared_ptr<WebRequest> seen;
  http().UploadFile(server.Url("/avatar"), "not base64!", "", "", "",
                    [&](std::shared_ptr<WebRequest> request) {
                      ++calls;
                      seen = std::move(request);
                    },
                    {});
  EXPECT_EQ(calls, 0);  // never inside the call
  // The refusal is delivered by a routine, so the world has to be stepped before the callback
  // runs.
  world.Step(5);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(seen->IsDone());
  EXPECT_FALSE(seen->IsSent());
  EXPECT_NE(seen->Result(), WebRequestResult::Success);
  EXPECT_EQ(server.ConnectionCount(), 0);
}

// Writes a real bundle to disk and serves its bytes, so loading and caching work on valid content.
TEST_F(HttpManagerTest, BundleDownloadsReportTheBundleOrTheFailure) {
  engine::BundleWriter writer("scripts");
  EXPECT_TRUE(writer.Add("Assets/Scripts/Main.txt", "TextAsset", testing::Bytes("return 'main'")));
  ASSERT_TRUE(writer.Write((world.Root() / "scripts.bundle").string()));
  const std::vector<std::uint8_t> bytes = testing::ReadBytes(world.Root() / "scripts.bundle");
  testing::LocalHttpServer server;
  server.ServeText("/scripts.bundle", std::string(bytes.begin(), bytes.end()),
                   "application/octet-stream");
  server.ServeStatus("/gone.bundle", 404);

  std::shared_ptr<engine::AssetBundle> loaded;
  std::vector<std::pair<std::int64_t, std::string>> failures;
  http().GetAssetBundle(server.Url("/scripts.bundle"),
                        [&](std::shared_ptr<engine::AssetBundle> bundle) { loaded = bundle; });
  http().GetAssetBundle(
      server.Url("/gone.bundle"), [&](std::shared_ptr<engine::AssetBundle>) { ADD_FAILURE(); },
      [&](std::int64_t code, std::string error) { failures.emplace_back(code, error); });
  StepUntil([&] { return loaded != nullptr && failures.size() == 1; });
  EXPECT_TRUE(loaded->Contains("Assets/Scripts/Main.txt"));
  EXPECT_EQ(failures[0].first, 404);

  constexpr char kHash[] = "0123456789abcdef0123456789abcdef";
  std::shared_ptr<WebRequest> cached =
      http().CreateAssetBundleCache(server.Url("/scripts.bundle"), engine::Crc32(bytes), kHash);
  EXPECT_FALSE(cached->IsSent());
  cached->Send();
  StepUntil([&] { return cached->IsDone(); });
  EXPECT_EQ(cached->Result(), WebRequestResult::Success);
  // The cache entry is found under the last part of the address together with the hash given
  // above.
  EXPECT_TRUE(world->Service<engine::ContentCatalog>().Bundles().IsCached("scripts.bundle", kHash));
  EXPECT_TRUE(world.Logged(engine::LogType::Log,
                           "Create asset bundle cache->" + server.Url("/scripts.bundle")));
}

TEST_F(HttpManagerTest, LoadStreamingTextAssetReadsFilesAndAddresses) {
  testing::LocalHttpServer server;
  server.ServeText("/t.txt", "remote text");
  testing::WriteText(world.Root() / "local.txt", "local text");
  // No stepping is needed: the call returns only when the text has been read.
  EXPECT_EQ(http().LoadStreamingTextAsset(server.Url("/t.txt")), "remote text");
  EXPECT_EQ(http().LoadStreamingTextAsset("file://" + (world.Root() / "local.txt").string()),
            "local text");
  EXPECT_EQ(http().LoadStreamingTextAsset((world.Root() / "local.txt").string()), "local text");
  EXPECT_EQ(http().LoadStreamingTextAsset((world.Root() / "none.txt").string()), std::nullopt);
  // The single error belongs to the missing file; the three successful reads log none.
  EXPECT_EQ(world.Messages(engine::LogType::Error).size(), 1u);
}

}  // namespace
}  // namespace Common::Utils
