/*
 * Drives whole download batches against a local HTTP server inside a test World and checks what
 * they leave behind. A test usually seeds the record file and some version files, serves bodies
 * under /cdn, starts a batch through CreateDownload and steps the World until the batch is done.
 * It then compares the files on disk, the record in memory and as stored, the request counts and
 * the log lines. The record is read on its first use and kept for the World, so seeding has to
 * come before any call that looks at it.
 */
#include "shell/content/downloader.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/file_flushes.h"
#include "shell/foundation/game_define.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;
using engine::Json;
using engine::LogType;
using Items = std::vector<std::shared_ptr<DownloadItem>>;

// Given to the content catalog and, with a leading slash, used as the path of seeded entries; both
// have to name the same folder, or seeded entries would point away from the files the tests
// create.
constexpr char kCacheFolder[] = "DownloadCache";

// A 32-character name that differs between versions in one character. It has no relation to the
// served body: a download is verified by size and CRC, so a test may pair any hash with any
// content.
std::string HashOf(char digit) { return std::string(32, digit); }
std::uint32_t CrcOf(const std::string& body) { return engine::Crc32(testing::Bytes(body)); }

// One entry as the record file holds it; it last wanted its newest cached version.
Json RecordEntry(const std::string& key, const std::vector<std::string>& hashes,
                 const std::vector<std::uint32_t>& crcs, bool done = true,
                 const std::string& path = std::string("/") + kCacheFolder) {
  // An entry without versions has no last hash to take, so it gets a filler of 32 times 'f'. m_Crc
  // stays 0, whatever CRCs are listed.
  return Json{{"m_Key", key},           {"m_Path", path},
              {"m_CachedHash", hashes}, {"m_Hash", hashes.empty() ? HashOf('f') : hashes.back()},
              {"m_CachedCrc", crcs},    {"m_Crc", 0},
              {"m_IsDone", done}};
}

// The parts of the log the downloader writes, in order.
bool IsDownloaderLine(const std::string& line) {
  // "Download Item" covers both the success and the failure line of an item. A new kind of
  // downloader line needs its prefix here, or the exact log comparisons will not see it.
  for (const char* prefix : {"DownloadFile", "Download Item", "Download Completed",
                             "Download Succees", "Download Failed"}) {
    if (line.starts_with(prefix)) return true;
  }
  return false;
}

// Each test gets its own server and World, and with the World its own download record. Tests that
// need several Worlds, or none, use plain TEST instead.
class DownloaderTest : public ::testing::Test {
 protected:
  DownloaderTest() {
    // Both settings have to be in place before a test builds items: the key is what remains of the
    // URL once the content server address is taken off, so "/cdn/ui_main.bundle" on this server
    // becomes "ui_main.bundle".
    world->Service<engine::ContentCatalog>().SetCacheFolderName(kCacheFolder);
    Game::GameDefine::SetASSETS_CDN_URL(server.Url("/cdn"));
  }

  std::string Url(const std::string& key) const { return server.Url("/cdn/" + key); }
  std::string Persistent() { return world->GetPaths().persistentDataPath; }
  fs::path CacheRoot() { return Persistent() + "/" + kCacheFolder; }
  // Spells out the disk layout by hand instead of asking GetCachePath, so a change of layout shows
  // up as a failing test. The folder is the key without its last extension, "ui_main" for
  // "ui_main.bundle".
  fs::path VersionFile(const std::string& folder, const std::string& hash) {
    return CacheRoot() / folder / (hash + ".bundle");
  }
  void Serve(const std::string& key, const std::string& body) {
    server.ServeText("/cdn/" + key, body, "application/octet-stream");
  }

  // Written before the record's first use, which reads it.
  void WriteRecord(const std::vector<Json>& entries) {
    // The record is stored as two parallel arrays. The key is copied from the entry, so both
    // always agree here; a test that wants them to differ has to append to the arrays itself.
    Json record{{"keys", Json::array()}, {"values", Json::array()}};
    for (const Json& entry : entries) {
      record["keys"].push_back(entry["m_Key"]);
      record["values"].push_back(entry);
    }
    testing::WriteText(Downloader::CachedFile(), record.dump(4));
  }

  // With the defaults no CRC is compared and no size is declared, so the length reported by the
  // server is what a body is checked against.
  std::shared_ptr<DownloadItem> Item(const std::string& key, const std::string& hash,
                                     std::uint32_t crc = 0, std::uint64_t size = 0) {
    return std::make_shared<DownloadItem>(Url(key), "", hash, crc, size);
  }

  // The assertion returns from this helper alone, so after a timeout the calling test still runs
  // its remaining checks and may report follow-up failures.
  void StepUntil(const std::function<bool()>& done) {
    ASSERT_TRUE(world.StepUntil(done)) << "timed out";
  }

  // For tests that look at the outcome only. Those that must act while transfers run call
  // CreateDownload and StepUntil themselves.
  DownloadResult Run(const Items& items) {
    DownloadResult result = Downloader::CreateDownload(items);
    StepUntil([&] { return result.IsDone(); });
    return result;
  }

  // Looks at plain log lines; errors and warnings are checked separately through world.Messages.
  std::vector<std::string> DownloaderLines() const {
    std::vector<std::string> lines = world.Messages(LogType::Log);
    std::erase_if(lines, [](const std::string& line) { return !IsDownloaderLine(line); });
    return lines;
  }

  // The three lines that close a batch, expected in this order even when both counts are 0.
  std::vector<std::string> CompletionLines(int succeeded, int failed) const {
    return {"Download Completed!!", "Download Succees Count->" + std::to_string(succeeded) + "!!",
            "Download Failed Count->" + std::to_string(failed) + "!!"};
  }

  // The World goes first, closing its kept-alive connections, so the server stops at once.
  testing::LocalHttpServer server;
  testing::TestWorld world;
};

// The plain successful case, with every visible result pinned: progress, file, record text and log
// order.
TEST_F(DownloaderTest, OneItemLandsInItsVersionFolderAndIsRecorded) {
  const std::string body = "ui main bundle bytes";
  const std::string hash = HashOf('a');
  const std::uint32_t crc = CrcOf(body);
  Serve("ui_main.bundle", body);

  DownloadResult result = Run({Item("ui_main.bundle", hash, crc, body.size())});

  EXPECT_TRUE(result.IsSuccess());
  EXPECT_EQ(result.CurrentSize(), body.size());
  EXPECT_EQ(result.Percent(), 1.0f);
  const fs::path target = VersionFile("ui_main", hash);
  EXPECT_EQ(testing::ReadText(target), body);
  EXPECT_TRUE(Downloader::IsUrlCached(Url("ui_main.bundle"), hash, crc));
  EXPECT_EQ(Downloader::CachedFile(), Persistent() + "/DownloadCache/CachedFiles.txt");
  // Pins the stored text exactly: four-space indent and the fields in the order of
  // ENGINE_JSON_FIELDS. Sizes, progress and the retry count are not part of it.
  EXPECT_EQ(testing::ReadText(Downloader::CachedFile()), R"({
    "keys": [
        "ui_main.bundle"
    ],
    "values": [
        {
            "m_Key": "ui_main.bundle",
            "m_Path": "/DownloadCache",
            "m_CachedHash": [
                ")" + hash + R"("
            ],
            "m_Hash": ")" + hash + R"(",
            "m_CachedCrc": [
                )" + std::to_string(crc) + R"(
            ],
            "m_Crc": )" + std::to_string(crc) + R"(,
            "m_IsDone": true
        }
    ]
})");
  // Neither the download nor the replacing of the record may leave a temporary file at the top of
  // the cache folder. The version folder ui_main also lies there but is not among the names
  // expected.
  EXPECT_EQ(testing::FileNames(CacheRoot()), std::vector<std::string>{"CachedFiles.txt"});
  // One item gives three lines, in the order chosen version, transfer, outcome; the batch summary
  // follows.
  std::vector<std::string> expected{
      "DownloadFile Hash->" + hash + " Path->/DownloadCache!",
      "DownloadFile " + Url("ui_main.bundle") + " -> " + target.string(),
      "Download Item Success!!"};
  for (const std::string& line : CompletionLines(1, 0)) expected.push_back(line);
  EXPECT_EQ(DownloaderLines(), expected);
}

// CacheCount is 3, so wanting d while a, b and c are listed pushes out a. The file has to go
// before the transfer starts, not after it has succeeded.
TEST_F(DownloaderTest, FetchingAFourthVersionDeletesTheOldestBeforeTheRequest) {
  const std::string a = HashOf('a'), b = HashOf('b'), c = HashOf('c'), d = HashOf('d');
  WriteRecord({RecordEntry("ui_main.bundle", {a, b, c}, {1, 2, 3})});
  for (const std::string& hash : {a, b, c}) testing::WriteText(VersionFile("ui_main", hash), hash);
  // Starts as true so that a handler that never ran fails the check below. It is atomic because
  // the handler runs on a server thread.
  std::atomic<bool> oldestPresentAtRequest = true;
  server.Get("/cdn/ui_main.bundle", [&](const auto&, auto& response) {
    oldestPresentAtRequest = fs::exists(VersionFile("ui_main", a));
    response.set_content("version d", "application/octet-stream");
  });

  EXPECT_TRUE(Run({Item("ui_main.bundle", d, CrcOf("version d"))}).IsSuccess());

  // The handler looked at the disk while answering, so this shows the order of deletion and
  // request, not just the final state.
  EXPECT_FALSE(oldestPresentAtRequest);
  for (const std::string& hash : {b, c, d}) EXPECT_TRUE(fs::exists(VersionFile("ui_main", hash)));
  const DownloadItem& entry = *Downloader::CachedList().at("ui_main.bundle");
  EXPECT_EQ(entry.CachedHash(), (std::vector<std::string>{b, c, d}));
  // Hashes and CRCs move together: dropping a also drops its 1, which leaves {2, 3} before the CRC
  // of d is appended.
  EXPECT_EQ(entry.CachedCrc(), (std::vector<std::uint32_t>{2, 3, CrcOf("version d")}));
  const Json onDisk = Json::parse(testing::ReadText(Downloader::CachedFile()));
  EXPECT_EQ(onDisk["values"][0]["m_CachedHash"], Json({b, c, d}));
}

// The two lists are paired by position, so a CRC list that is too short or too long has to be
// brought to the length of the hashes before anything is removed or appended.
TEST_F(DownloaderTest, RecordedListsOfUnequalLengthAreAlignedBeforeUse) {
  const std::string a = HashOf('a'), b = HashOf('b'), c = HashOf('c'), d = HashOf('d');
  WriteRecord(
      {RecordEntry("short.bundle", {a, b, c}, {1}), RecordEntry("long.bundle", {a}, {1, 2})});
  Serve("short.bundle", "short d");
  Serve("long.bundle", "long b");

  EXPECT_TRUE(Run({Item("short.bundle", d, CrcOf("short d")), Item("long.bundle", b)}).IsSuccess());

  const auto& record = Downloader::CachedList();
  EXPECT_EQ(record.at("short.bundle")->CachedHash(), (std::vector<std::string>{b, c, d}));
  // {1} is filled up to {1, 0, 0}; dropping a takes the 1 away, and the CRC of d is appended to
  // {0, 0}.
  EXPECT_EQ(record.at("short.bundle")->CachedCrc(),
            (std::vector<std::uint32_t>{0, 0, CrcOf("short d")}));
  EXPECT_EQ(record.at("long.bundle")->CachedHash(), (std::vector<std::string>{a, b}));
  // The surplus 2 is cut off before b is appended. Otherwise b would be paired with 2, a CRC that
  // was never its own. The item declared no CRC, so 0 is recorded.
  EXPECT_EQ(record.at("long.bundle")->CachedCrc(), (std::vector<std::uint32_t>{1, 0}));
}

// Eight items meet five slots: f0 fails while f1 to f4 are held in the server, and f5 to f7 still
// wait when the batch aborts.
TEST_F(DownloaderTest, AFailureAbortsTheBatchWithoutStartingTheWaitingItems) {
  server.ServeStatus("/cdn/f0.bundle", 500);
  Items items{Item("f0.bundle", HashOf('0'))};
  for (int i = 1; i < 8; ++i) {
    const std::string key = "f" + std::to_string(i) + ".bundle";
    // Held until the failure is counted, so no later item could have been started before it.
    server.Get("/cdn/" + key, [this, key](const auto&, auto& response) {
      server.Hold();
      response.set_content(key, "application/octet-stream");
    });
    items.push_back(Item(key, HashOf(static_cast<char>('0' + i))));
  }

  DownloadResult result = Downloader::CreateDownload(items);
  // Release must wait for this line. If a held item finished earlier, its free slot would go to f5
  // and the counts below would change.
  StepUntil([&] { return world.Logged(LogType::Log, "Download Item Failed!!"); });
  server.Release();
  StepUntil([&] { return result.IsDone(); });

  // One first attempt plus MaxRetryCount = 2 retries.
  EXPECT_EQ(server.RequestCount("/cdn/f0.bundle"), 3);
  for (int i = 1; i < 8; ++i) {
    // f1 to f4 were already running and are allowed to finish; f5 to f7 must never reach the
    // server.
    EXPECT_EQ(server.RequestCount("/cdn/f" + std::to_string(i) + ".bundle"), i <= 4 ? 1 : 0) << i;
  }
  EXPECT_LE(server.MaxInFlight(), Downloader::DownloadCount);
  EXPECT_EQ(result.m_Downloader->SucceesCount(), 4);
  // f0 itself plus the three waiting items f5, f6 and f7, which count as failed so that the batch
  // can reach its total of 8.
  EXPECT_EQ(result.m_Downloader->FailedCount(), 4);
  EXPECT_FALSE(result.IsSuccess());
  std::vector<std::string> lines = DownloaderLines();
  // The order of the earlier lines depends on how the parallel transfers interleave, so just the
  // closing summary is compared.
  lines.erase(lines.begin(), lines.end() - 3);
  EXPECT_EQ(lines, CompletionLines(4, 4));
}

// No stepping between the calls and the checks: a batch without work has to be done, and to have
// logged its summary, by the time CreateDownload returns.
TEST_F(DownloaderTest, ABatchWithNothingToFetchEndsInsideCreateDownload) {
  const std::string hash = HashOf('e');
  WriteRecord({RecordEntry("cached.bundle", {hash}, {7})});

  DownloadResult cached = Downloader::CreateDownload({Item("cached.bundle", hash, 7, 40)});
  EXPECT_TRUE(cached.IsSuccess());
  // A cached item is not counted as one to fetch, yet its declared 40 bytes stay in the total
  // size. Nothing is transferred, so the progress reads 0 / 40 = 0 although the batch is done.
  EXPECT_EQ(cached.m_Downloader->TotalCount(), 0);
  EXPECT_EQ(cached.TotalSize(), 40u);
  EXPECT_EQ(cached.CurrentSize(), 0u);
  EXPECT_EQ(cached.Percent(), 0.0f);
  EXPECT_EQ(DownloaderLines(), CompletionLines(0, 0));

  world.ClearLogs();
  DownloadResult empty = Downloader::CreateDownload({});
  EXPECT_TRUE(empty.IsSuccess());
  // Here the total size is 0, and a finished batch without bytes reports 1 instead of dividing by
  // zero.
  EXPECT_EQ(empty.Percent(), 1.0f);
  EXPECT_EQ(DownloaderLines(), CompletionLines(0, 0));
  EXPECT_EQ(server.MaxInFlight(), 0);

  // A result without a downloader must answer every query without dereferencing it.
  const DownloadResult none;
  EXPECT_FALSE(none.IsDone());
  EXPECT_FALSE(none.IsSuccess());
  EXPECT_EQ(none.TotalSize(), 0u);
  EXPECT_EQ(none.Percent(), 0.0f);
}

TEST_F(DownloaderTest, TheSameKeyTwiceInOneBatchIsFetchedOnce) {
  Serve("twice.bundle", "twice");
  DownloadResult result =
      Run({Item("twice.bundle", HashOf('1'), 0, 5), Item("twice.bundle", HashOf('1'), 0, 5)});
  EXPECT_TRUE(result.IsSuccess());
  EXPECT_EQ(server.RequestCount("/cdn/twice.bundle"), 1);
  // The second item is merged into the first before counting. Were its size still added, the
  // progress would end at 5 / 10 instead of 1.
  EXPECT_EQ(result.m_Downloader->TotalCount(), 1);
  EXPECT_EQ(result.Percent(), 1.0f);
}

// At 102400 bytes per second, 1 MiB would take 10 s and is raised to the lower bound of 20;
// 5000000 bytes take 48.8 s, cut to 48; 20 MiB would take 204 s and is capped at 120. An unknown
// size of 0 stays 0, which means no timeout.
TEST(DownloadItemTimeout, FollowsTheExpectedSpeedWithinItsBounds) {
  const struct {
    std::uint64_t size;
    std::int32_t seconds;
  } cases[] = {{0, 0}, {1 << 20, 20}, {5'000'000, 48}, {20 << 20, 120}};
  for (const auto& c : cases) EXPECT_EQ(DownloadItem::GetDownloadTimeout(c.size), c.seconds);
}

// The server announces 100 bytes and ends the connection after 4. The attempt has to count as
// failed although some data arrived.
TEST_F(DownloaderTest, ABodyCutShortFailsAndLeavesAParsableRecord) {
  const std::string old = HashOf('a'), fresh = HashOf('b');
  WriteRecord({RecordEntry("cut.bundle", {old}, {1})});
  testing::WriteText(VersionFile("cut", old), "old");
  server.ServeCutShort("/cdn/cut.bundle", "half", 100);
  Serve("good.bundle", "good");

  // The good item is needed for the record check below: a success gets the record written. Both
  // items fit into the five slots, so it runs although the other one fails.
  DownloadResult result = Run({Item("cut.bundle", fresh), Item("good.bundle", HashOf('c'))});

  EXPECT_EQ(result.m_Downloader->SucceesCount(), 1);
  EXPECT_EQ(result.m_Downloader->FailedCount(), 1);
  EXPECT_EQ(server.RequestCount("/cdn/cut.bundle"), 3);
  // The old version stays, and none of the three attempts may leave a partial file beside it.
  EXPECT_EQ(testing::FileNames(CacheRoot() / "cut"), std::vector<std::string>{old + ".bundle"});
  EXPECT_FALSE(Downloader::IsUrlCached(Url("cut.bundle"), fresh));
  // The old version is still listed and on disk, but the entry is marked as not done after the
  // failed fetch, and no version of such an entry counts as cached.
  EXPECT_FALSE(Downloader::IsUrlCached(Url("cut.bundle"), old));
  const Json onDisk = Json::parse(testing::ReadText(Downloader::CachedFile()));
  EXPECT_EQ(onDisk["keys"], Json({"cut.bundle", "good.bundle"}));
  EXPECT_EQ(onDisk["values"][0]["m_CachedHash"], Json({old}));
  EXPECT_EQ(onDisk["values"][0]["m_IsDone"], false);
}

// Each bad entry has a different defect: a key that climbs out, a hash that climbs out, a path
// above the cache folder, and an entry filed under a key other than its own.
TEST_F(DownloaderTest, UnsafeRecordEntriesAreDroppedOneErrorLineEach) {
  Json misfiled = RecordEntry("elsewhere.bundle", {}, {});
  WriteRecord({RecordEntry("../../x", {}, {}), RecordEntry("bad_hash.bundle", {"../up"}, {0}),
               RecordEntry("outside.bundle", {HashOf('a')}, {0}, true, "/.."),
               RecordEntry("kept.bundle", {HashOf('a')}, {0})});
  // WriteRecord takes the key from the entry, so the mismatched pair has to be added to the
  // finished file. Nothing has used the record yet, so the rewritten file is the one that gets
  // loaded.
  Json record = Json::parse(testing::ReadText(Downloader::CachedFile()));
  record["keys"].push_back("misfiled.bundle");
  record["values"].push_back(misfiled);
  testing::WriteText(Downloader::CachedFile(), record.dump());

  const auto& list = Downloader::CachedList();
  // Dropping is per entry: the good one survives among four bad ones, unlike a record that is
  // invalid as a whole.
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list.begin()->first, "kept.bundle");
  EXPECT_EQ(world.Messages(LogType::Error).size(), 4u);
}

// Text that is not JSON, a key of the wrong type, and the same key twice. Each empties the whole
// record instead of dropping single entries.
TEST(DownloaderRecord, AnInvalidRecordGivesAnEmptyRecordAndOneErrorLine) {
  for (const char* text : {"not json", R"({"keys": ["a"], "values": [{"m_Key": 5}]})",
                           R"({"keys": ["a", "a"], "values": [{"m_Key": "a"}, {"m_Key": "a"}]})"}) {
    // The record is loaded once per World, so every text needs a new World to be read at all.
    testing::TestWorld world;
    testing::WriteText(Downloader::CachedFile(), text);
    EXPECT_TRUE(Downloader::CachedList().empty()) << text;
    EXPECT_EQ(world.Messages(LogType::Error).size(), 1u) << text;
  }
}

// Three kinds of unsafe item: a key that climbs out, a hash that climbs out, and a full target
// path beside the cache folder instead of in it.
TEST_F(DownloaderTest, RefusedItemsFailWithoutARequestAndStayOutOfTheRecord) {
  Serve("first.bundle", "first");
  Serve("later.bundle", "later");
  const std::string inCache = (CacheRoot() / "plain.txt").string();
  auto outside = std::make_shared<DownloadItem>(Url("plain.txt"), Persistent() + "/plain.txt", "");
  DownloadResult result =
      Run({Item("first.bundle", HashOf('1')), Item("../../x.bundle", HashOf('a')),
           Item("ok.bundle", "../../etc"), outside, Item("later.bundle", HashOf('2'))});

  // The first refusal aborts the batch while the first item still runs: nothing else starts.
  EXPECT_EQ(result.m_Downloader->SucceesCount(), 1);
  // The three unsafe items and the waiting later.bundle. The abort comes with the first refusal,
  // so the other two are never started and there is one error line, not three.
  EXPECT_EQ(result.m_Downloader->FailedCount(), 4);
  EXPECT_EQ(server.RequestCount("/cdn/later.bundle"), 0);
  EXPECT_EQ(world.Messages(LogType::Error).size(), 1u);
  std::vector<std::string> keys;
  for (const auto& [key, item] : Downloader::CachedList()) keys.push_back(key);
  // later.bundle has an entry although it was never fetched, because entries are made when the
  // batch is created. The unsafe items must not get one, or they would be written to disk with the
  // record.
  EXPECT_EQ(keys, (std::vector<std::string>{"first.bundle", "later.bundle"}));

  // Without a hash the given path is itself the target, which is allowed as long as it lies in the
  // cache folder. This also shows that an abort does not carry over to the next batch.
  auto hashless = std::make_shared<DownloadItem>(Url("plain.txt"), inCache, "");
  Serve("plain.txt", "plain");
  EXPECT_TRUE(Run({hashless}).IsSuccess());
  EXPECT_EQ(testing::ReadText(inCache), "plain");
}

// One case per check. In the first the length is right and the CRC is off by one; in the second
// the CRC is 0 and so not compared, and the declared 11 bytes contradict the 10 received.
TEST_F(DownloaderTest, AFileThatFailsVerificationIsRetriedAndRemoved) {
  const std::string body = "ten bytes!";
  const struct {
    const char* name;
    bool chunked;  // no length from the server, so the declared size stands
    std::uint64_t size;
    std::uint32_t crc;
  } cases[] = {{"crc", false, 0, CrcOf(body) + 1}, {"size", true, body.size() + 1, 0}};
  for (const auto& c : cases) {
    const std::string key = std::string(c.name) + ".bundle";
    if (c.chunked) {
      server.ServeChunked("/cdn/" + key, {body.substr(0, 4), body.substr(4)});
    } else {
      Serve(key, body);
    }
    DownloadResult result = Run({Item(key, HashOf('f'), c.crc, c.size)});
    EXPECT_FALSE(result.IsSuccess()) << c.name;
    EXPECT_EQ(server.RequestCount("/cdn/" + key), 3) << c.name;
    EXPECT_FALSE(fs::exists(VersionFile(c.name, HashOf('f')))) << c.name;
    EXPECT_FALSE(Downloader::IsUrlCached(Url(key), HashOf('f'))) << c.name;
  }
  // Every failed verification logs one error: two cases with three attempts each.
  EXPECT_EQ(world.Messages(LogType::Error).size(), 6u);
}

// The target already holds a good file when the new one turns out bad. The download has to be
// checked beside the target and moved over it only afterwards, or the good file would be lost.
TEST_F(DownloaderTest, AFailedVerificationLeavesTheFileAlreadyAtTheTarget) {
  const std::string good = "good version", bad = "bad version";
  const std::string a = HashOf('a');
  // a lies on disk, but the entry's last fetch (of another version) failed, so a is fetched again.
  Json entry = RecordEntry("kept.bundle", {a}, {CrcOf(good)}, false);
  // With the wanted version set to b and the entry not done, asking for a leads to a request
  // although a is listed with the same CRC.
  entry["m_Hash"] = HashOf('b');
  WriteRecord({entry});
  const fs::path listed = VersionFile("kept", a);
  const fs::path plain = CacheRoot() / "plain.txt";
  testing::WriteText(listed, good);
  testing::WriteText(plain, good);
  Serve("kept.bundle", bad);
  Serve("plain.txt", bad);
  const struct {
    const char* name;
    std::shared_ptr<DownloadItem> item;
    fs::path target;
    std::vector<std::string> files;  // in the target's folder afterwards
  } cases[] = {
      {"listed version", Item("kept.bundle", a, CrcOf(good)), listed, {a + ".bundle"}},
      {"target without a hash",
       std::make_shared<DownloadItem>(Url("plain.txt"), plain.string(), "", CrcOf(good)),
       plain,
       {"CachedFiles.txt", "plain.txt"}},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(Run({c.item}).IsSuccess()) << c.name;
    EXPECT_EQ(testing::ReadText(c.target), good) << c.name;
    // The exact list of names shows that the rejected download itself was removed too.
    // CachedFiles.txt appears in the second case because the plain target lies directly in the
    // cache folder.
    EXPECT_EQ(testing::FileNames(c.target.parent_path()), c.files) << c.name;
  }
}

// The record on disk still lists the old file under its CRC; a crash must leave it whole, or
// the new one whole.
TEST_F(DownloaderTest, AListedFileIsReplacedOnlyByAFlushedOne) {
  // Same hash, different CRC: the listed version does not count as cached, and the new file goes
  // to the very path the old one occupies.
  const std::string old = "old bytes", fresh = "new bytes";
  const std::string a = HashOf('a');
  WriteRecord({RecordEntry("kept.bundle", {a}, {CrcOf(old)})});
  const fs::path listed = VersionFile("kept", a);
  testing::WriteText(listed, old);
  Serve("kept.bundle", fresh);
  std::mutex mutex;
  std::vector<std::string> atFlush;  // what the target held when each flush began
  // Reads the target before each flush, so the list shows which content was in place at that
  // moment. The lock allows for flushes that run on other threads.
  world->Service<engine::FileFlushes>().SetFlush([&](engine::UnflushedFile& file) {
    std::lock_guard lock(mutex);
    atFlush.push_back(testing::ReadText(listed));
    return file.Flush();
  });
  EXPECT_TRUE(Run({Item("kept.bundle", a, CrcOf(fresh))}).IsSuccess());
  EXPECT_EQ(testing::ReadText(listed), fresh);
  std::lock_guard lock(mutex);
  ASSERT_FALSE(atFlush.empty());
  // The first flush must find the old bytes still in place, which means the new file is flushed
  // before it is renamed. Later flushes may already see the new bytes.
  EXPECT_EQ(atFlush.front(), old);
}

TEST_F(DownloaderTest, EveryVersionTheRecordListsLiesOnDisk) {
  const std::string a = HashOf('a'), b = HashOf('b'), c = HashOf('c'), d = HashOf('d');
  // The second record lists a twice, as a record written elsewhere may.
  WriteRecord({RecordEntry("failing.bundle", {a, b, c}, {1, 2, 3}),
               RecordEntry("repeated.bundle", {a, b, a}, {1, 2, 3})});
  // Both folders get a, b and c. In "repeated" the file of c is not listed, so it has no bearing
  // on the checks.
  for (const char* folder : {"failing", "repeated"}) {
    for (const std::string& hash : {a, b, c}) testing::WriteText(VersionFile(folder, hash), hash);
  }
  server.ServeStatus("/cdn/failing.bundle", 500);
  Serve("repeated.bundle", "d");
  const struct {
    const char* key;
    const char* folder;
    bool succeeds;
  } cases[] = {{"failing.bundle", "failing", false}, {"repeated.bundle", "repeated", true}};
  // In the first case a is deleted to make room and the fetch then fails, so a must vanish from
  // both lists all the same. In the second, dropping the first a from {a, b, a} leaves {b, a}, so
  // the file of a is still needed and must stay.
  for (const auto& k : cases) {
    EXPECT_EQ(Run({Item(k.key, d, CrcOf("d"))}).IsSuccess(), k.succeeds) << k.key;
    const Json onDisk = Json::parse(testing::ReadText(Downloader::CachedFile()));
    for (const Json& entry : onDisk["values"]) {
      // The other entry is checked in its own turn.
      if (entry["m_Key"] != k.key) continue;
      for (const std::string hash : entry["m_CachedHash"]) {
        EXPECT_TRUE(fs::exists(VersionFile(k.folder, hash))) << k.key << " " << hash;
      }
    }
    for (const std::string& hash : Downloader::CachedList().at(k.key)->CachedHash()) {
      EXPECT_TRUE(fs::exists(VersionFile(k.folder, hash))) << k.key << " " << hash;
    }
  }
  EXPECT_FALSE(fs::exists(VersionFile("failing", a)));
}

// Reads the stored record again after every step, so a state that is wrong for a single frame is
// caught as well.
TEST_F(DownloaderTest, WhileABatchRunsTheRecordListsOnlyFilesOnDiskAndAllOnceItEnds) {
  const int kItems = 12;
  Items items;
  for (int i = 0; i < kItems; ++i) {
    // The delays run from 0 to 220 ms, which spreads the successes so that the record may be
    // looked at while some items are still under way.
    const std::string body = "body " + std::to_string(i);
    // Later ones take a while, so their successes come in frames of their own.
    server.ServeDelayed("/cdn/item_" + std::to_string(i) + ".bundle",
                        std::chrono::milliseconds(20 * i), body);
    items.push_back(Item("item_" + std::to_string(i) + ".bundle", HashOf('a'), CrcOf(body)));
  }
  DownloadResult result = Downloader::CreateDownload(items);
  std::map<std::string, std::vector<std::string>> recorded;
  StepUntil([&] {
    if (fs::exists(Downloader::CachedFile())) {
      // Parsing also checks that the file is replaced whole: a half-written record would not
      // parse.
      const Json onDisk = Json::parse(testing::ReadText(Downloader::CachedFile()));
      // Keeps the latest reading only, so after the loop it holds what the record listed in the
      // step in which the batch ended.
      recorded.clear();
      for (const Json& entry : onDisk["values"]) {
        const std::string key = entry["m_Key"];
        for (const std::string hash : entry["m_CachedHash"]) {
          EXPECT_TRUE(fs::exists(VersionFile(key.substr(0, key.rfind('.')), hash))) << key;
          recorded[key].push_back(hash);
        }
      }
    }
    return result.IsDone();
  });
  EXPECT_TRUE(result.IsSuccess());
  // By the time the batch reports done, the stored record has to be complete; a caller may rely on
  // it without stepping further.
  ASSERT_EQ(recorded.size(), static_cast<std::size_t>(kItems));
  for (const auto& [key, hashes] : recorded) {
    EXPECT_EQ(hashes, std::vector<std::string>{HashOf('a')}) << key;
  }
}

// Files are put in place unflushed; a record that listed one before its flush ended could
// outlive it in a crash.
TEST_F(DownloaderTest, TheRecordListsNoFileBeforeItsFlushHasEnded) {
  std::atomic<int> flushed = 0;
  // The pause makes each flush slow enough for a record written too early to be noticed. The
  // counter goes up after the real flush, so it never runs ahead of the disk.
  world->Service<engine::FileFlushes>().SetFlush([&](engine::UnflushedFile& file) {
    std::this_thread::sleep_for(std::chrono::milliseconds(40));
    engine::Status status = file.Flush();
    ++flushed;
    return status;
  });
  const int kItems = 8;
  Items items;
  for (int i = 0; i < kItems; ++i) {
    const std::string key = "item_" + std::to_string(i) + ".bundle";
    Serve(key, key);
    items.push_back(Item(key, HashOf('a'), CrcOf(key)));
  }
  DownloadResult result = Downloader::CreateDownload(items);
  int listed = 0;
  StepUntil([&] {
    if (fs::exists(Downloader::CachedFile())) {
      const Json onDisk = Json::parse(testing::ReadText(Downloader::CachedFile()));
      listed = 0;
      for (const Json& entry : onDisk["values"]) listed += entry["m_CachedHash"].size();
      // The record was read before the counter, so a flush that ends in between can only raise the
      // limit and cannot cause a false failure.
      EXPECT_LE(listed, flushed.load());
    }
    return result.IsDone();
  });
  EXPECT_TRUE(result.IsSuccess());
  // The last reading comes from the step in which the batch ended, so the end of a batch has to
  // wait for the flushes and for the record that follows them.
  EXPECT_EQ(listed, kItems);
}

// If the 4 bytes of "busy" replaced the declared 16, the good second answer, which carries no
// length, would be measured against 4 and rejected.
TEST_F(DownloaderTest, TheLengthOfAnErrorAnswerDoesNotReplaceTheKnownSize) {
  const std::string body = "the whole bundle";
  std::atomic<int> requests = 0;
  // Busy once, then the file without a length, so only the declared size can check it.
  server.Get("/cdn/busy.bundle", [&requests, body](const auto&, auto& response) {
    if (requests++ == 0) {
      response.status = 503;
      response.set_content("busy", "text/plain");
      return;
    }
    response.set_chunked_content_provider("application/octet-stream",
                                          [body](std::size_t, httplib::DataSink& sink) {
                                            sink.write(body.data(), body.size());
                                            sink.done();
                                            return true;
                                          });
  });

  DownloadResult result = Run({Item("busy.bundle", HashOf('f'), CrcOf(body), body.size())});

  EXPECT_TRUE(result.IsSuccess());
  // The failed attempt and one retry; a third request would mean the good body had been refused.
  EXPECT_EQ(server.RequestCount("/cdn/busy.bundle"), 2);
  EXPECT_EQ(testing::ReadText(VersionFile("busy", HashOf('f'))), body);
}

TEST_F(DownloaderTest, ARecordThatCannotBeWrittenStillEndsTheBatch) {
  Serve("plain.txt", "plain");
  // JSON cannot hold a text that is not UTF-8.
  const std::string target = (CacheRoot() / "plain\xff.txt").string();
  DownloadResult result = Run({std::make_shared<DownloadItem>(Url("plain.txt"), target, "")});
  EXPECT_TRUE(result.IsSuccess());
  EXPECT_EQ(testing::ReadText(target), "plain");
  // A record that cannot be written is removed rather than left behind in an outdated state.
  EXPECT_FALSE(fs::exists(Downloader::CachedFile()));
  EXPECT_EQ(world.Messages(LogType::Error).size(), 1u);
}

// Three ways to stop the record from being stored while the bundle itself still arrives. All run
// in one World, so the record in memory grows from case to case.
TEST_F(DownloaderTest, ARecordThatCannotBeStoredIsOneErrorLineAndTheBatchGoesOn) {
  struct Case {
    const char* key;
    std::function<void()> obstruct;
    std::function<void()> clear;
  };
  // A folder with something in it sits where the record should go, so a file cannot be renamed
  // over it.
  std::vector<Case> cases = {{"folder_at_record.bundle",
                              [] { fs::create_directories(Downloader::CachedFile() + "/inside"); },
                              [] { fs::remove_all(Downloader::CachedFile()); }}};
  // The file system does not refuse root a folder it may not write.
  if (::geteuid() != 0) {
    cases.push_back(
        {"unwritable_cache.bundle",
         [&] {
           // The version folder is made first, while that is still permitted. The bundle can then
           // be stored inside it, and just the record, which lies directly in the cache folder, is
           // blocked.
           fs::create_directories(CacheRoot() / "unwritable_cache");
           fs::permissions(CacheRoot(), fs::perms::owner_write, fs::perm_options::remove);
         },
         [&] { fs::permissions(CacheRoot(), fs::perms::owner_write, fs::perm_options::add); }});
  }
  // Last: after a failed flush no record is written in this World any more.
  cases.push_back({"unflushed.bundle",
                   [&] {
                     world->Service<engine::FileFlushes>().SetFlush(
                         [](engine::UnflushedFile&) -> engine::Status {
                           return engine::Failure("the disk is gone");
                         });
                   },
                   [] {}});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Serve(c.key, "bytes");
    c.obstruct();
    world.ClearLogs();
    EXPECT_TRUE(Run({Item(c.key, HashOf('a'), CrcOf("bytes"))}).IsSuccess());
    // The obstacle goes before the checks: they expect nothing at the record's path, and the cache
    // folder has to be writable again for the next case.
    c.clear();
    const std::vector<std::string> errors = world.Messages(LogType::Error);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(errors[0].starts_with(
        "SafeWriteAllText failed! path = " + Downloader::CachedFile() + " with err = "))
        << errors[0];
    EXPECT_FALSE(fs::exists(Downloader::CachedFile()));
    // The record in memory is kept, so the item counts as cached for the rest of this World
    // although nothing was stored.
    EXPECT_TRUE(Downloader::IsUrlCached(Url(c.key), HashOf('a')));
    // No temporary file of the failed write may remain either.
    EXPECT_EQ(testing::FileNames(CacheRoot()), std::vector<std::string>{});
  }
}

// The item declares 15 bytes and the server reports 10. The reported length must win, or the
// complete body would be rejected as too short.
TEST_F(DownloaderTest, TheLengthTheServerReportsReplacesTheDeclaredSize) {
  const std::string body = "ten bytes!";
  // The rest of the body waits, so the length is reported while the transfer runs.
  server.Get("/cdn/reported.bundle", [this, body](const auto&, auto& response) {
    response.set_content_provider(
        body.size(), "application/octet-stream",
        [this, body](std::size_t offset, std::size_t, httplib::DataSink& sink) {
          if (offset > 0) server.Hold();
          // 4 bytes go out at once and the remaining 6 wait for Release, which makes up the 10
          // announced.
          return sink.write(body.data() + offset, offset > 0 ? 6 : 4);
        });
  });
  const std::string warning = "Url->" + Url("reported.bundle") + " init size->15 real size->10";

  DownloadResult result = Downloader::CreateDownload(
      {Item("reported.bundle", HashOf('f'), CrcOf(body), body.size() + 5)});
  StepUntil([&] { return world.Logged(LogType::Warning, warning); });
  // The total of the batch keeps the declared 15; the reported length changes the item, not the
  // sum.
  EXPECT_EQ(result.TotalSize(), 15u);
  server.Release();
  StepUntil([&] { return result.IsDone(); });

  EXPECT_TRUE(result.IsSuccess());
  EXPECT_EQ(result.m_Downloader->CurrentSize(), 10u);
  // One warning for the whole transfer, not one per progress report.
  EXPECT_EQ(world.Messages(LogType::Warning).size(), 1u);
  EXPECT_EQ(testing::ReadText(VersionFile("reported", HashOf('f'))), body);
}

// For hashes {a, b, a} with CRCs {1, 2, 3}, the last a is at place 2. CRC 3 is also at place 2 and
// matches; CRC 1 is at place 0 and does not, although it was listed beside the first a. A CRC of 0
// asks for the hash alone.
TEST_F(DownloaderTest, IsVersionCachedComparesTheLastPlacesOfHashAndCrc) {
  const std::string a = HashOf('a'), b = HashOf('b'), c = HashOf('c');
  WriteRecord({RecordEntry("k.bundle", {a, b, a}, {1, 2, 3}),
               RecordEntry("undone.bundle", {a}, {1}, false)});
  const DownloadItem& entry = *Downloader::CachedList().at("k.bundle");
  const struct {
    std::string hash;
    std::uint32_t crc;
    bool cached;
  } cases[] = {{a, 0, true},  {a, 3, true},  {a, 1, false}, {b, 2, true},
               {b, 3, false}, {c, 0, false}, {a, 9, false}};
  for (const auto& k : cases) {
    EXPECT_EQ(entry.IsVersionCached(k.hash, k.crc), k.cached) << k.hash << " " << k.crc;
    EXPECT_EQ(Downloader::IsUrlCached(Url("k.bundle"), k.hash, k.crc), k.cached);
  }
  // A listed version does not count while its entry is not done, nor does a key that has no entry.
  EXPECT_FALSE(Downloader::IsUrlCached(Url("undone.bundle"), a));
  EXPECT_FALSE(Downloader::IsUrlCached(Url("absent.bundle"), a));
}

// a is listed, so its CRC changes from 1 to 4 in place. b is not listed, so it is appended
// together with its CRC, giving {4, 5}.
TEST(DownloadItemVersions, UpdateCacedVersionReplacesAListedCrcOrAppendsTheWantedVersion) {
  const std::string a = HashOf('a'), b = HashOf('b');
  DownloadItem item = Json{{"m_Key", "k.bundle"}, {"m_CachedHash", Json::array({a})},
                           {"m_Hash", b},         {"m_CachedCrc", Json::array({1})},
                           {"m_Crc", 5},          {"m_IsDone", true}}
                          .get<DownloadItem>();
  item.UpdateCacedVersion(a, 4);
  EXPECT_EQ(item.CachedCrc(), (std::vector<std::uint32_t>{4}));
  item.UpdateCacedVersion(b, 5);
  EXPECT_EQ(item.CachedHash(), (std::vector<std::string>{a, b}));
  EXPECT_EQ(item.CachedCrc(), (std::vector<std::uint32_t>{4, 5}));

  // Read on its own, an entry may list fewer CRCs than hashes; the missing ones count as unknown.
  DownloadItem shorter = Json{
      {"m_Key", "k.bundle"},
      {"m_CachedHash", Json::array({a, b})},
      {"m_CachedCrc",
       Json::array({1})}}.get<DownloadItem>();
  // {1} is first filled up to {1, 0}, so that the 6 lands at the place of b and not at that of a.
  shorter.UpdateCacedVersion(b, 6);
  EXPECT_EQ(shorter.CachedCrc(), (std::vector<std::uint32_t>{1, 6}));
}

// Sets a fixed address in place of the local server, so the expected texts can be written out.
// Nothing is requested here.
TEST_F(DownloaderTest, KeysAndPathsFollowTheContentServerAddress) {
  Game::GameDefine::SetASSETS_CDN_URL("http://cdn.example/res");
  const struct {
    std::string url;
    std::string key;
  } keys[] = {
      {"http://cdn.example/res/ui_main.bundle", "ui_main.bundle"},
      {"http://other.example/x.bundle", "http://other.example/x.bundle"},
      {"http://other.example/?u=http://cdn.example/res/x.bundle",
       "http://other.example/?u=x.bundle"},
  };
  // The address is taken out wherever it occurs, also in the middle of a query, and a URL without
  // it is its own key.
  for (const auto& k : keys) EXPECT_EQ(DownloadItem::GetUrlCachedKey(k.url), k.key);
  EXPECT_EQ(DownloadItem::GetDownloadUrl("ui/a.bundle"), "http://cdn.example/res/ui/a.bundle");

  const std::string hash = HashOf('9');
  const struct {
    std::string key;
    std::string path;
  } paths[] = {
      {"ui_main.bundle", "/DownloadCache/ui_main/" + hash + ".bundle"},
      {"ui/atlas.v2.bundle", "/DownloadCache/ui/atlas.v2/" + hash + ".bundle"},
      {"noext", "/DownloadCache//" + hash + ".bundle"},
  };
  // Only the last extension is cut, so "ui/atlas.v2.bundle" keeps ".v2" and its subfolder. A key
  // without a dot leaves an empty segment, hence the double slash.
  for (const auto& p : paths) {
    DownloadItem item("http://cdn.example/res/" + p.key, Downloader::CachedDir(), hash);
    EXPECT_EQ(item.GetCachePath(hash), Persistent() + p.path) << p.key;
  }

  // The entry lists no version, which shows that GetUrlCachedPath needs an entry but not a cached
  // file. For a key without an entry it hands back the URL.
  WriteRecord({RecordEntry("ui_main.bundle", {}, {})});
  EXPECT_EQ(Downloader::GetUrlCachedPath("http://cdn.example/res/ui_main.bundle", hash),
            Persistent() + paths[0].path);
  EXPECT_EQ(Downloader::GetUrlCachedPath("http://cdn.example/res/absent.bundle", hash),
            "http://cdn.example/res/absent.bundle");
}

}  // namespace
}  // namespace Common::Utils
