// Where downloads go: files, bundles (through the bundle cache or not), textures, audio clips.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/core/queued_file_writer.h"
#include "engine/web/bundle_download_handler.h"
#include "engine/web/file_download_handler.h"
#include "engine/web/media_download_handlers.h"
#include "testing/file_size_limit.h"
#include "testing/files.h"
#include "testing/web_test_fixture.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Each test serves an answer from the fixture's server, downloads it through the handler under
// test by way of a real request, and then checks the request's result together with what the
// handler left behind on disk, in the cache or in memory.
class DownloadTest : public testing::WebTest {
 protected:
  // Returns only once the request is done, whatever its result, so callers may read the handler
  // straight away. The wait is an EXPECT because gtest's ASSERT macros return without a value and
  // cannot stand in a function that returns one.
  std::shared_ptr<WebRequest> Fetch(const std::string& path,
                                    std::shared_ptr<DownloadHandler> handler) {
    auto request = WebRequest::Create(server.Url(path));
    request->SetDownloadHandler(std::move(handler));
    request->Send();
    EXPECT_TRUE(StepUntilDone(request));
    return request;
  }

  // The string is built from a range of bytes and not from a pointer, so zero bytes inside a
  // bundle, image or sound do not end the body early.
  void ServeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    server.ServeText(path, std::string(bytes.begin(), bytes.end()), "application/octet-stream");
  }
};

TEST_F(DownloadTest, AFileDownloadMakesItsFoldersAndWritesTheBody) {
  server.ServeText("/level.json", "{\"level\": 3}");
  // Neither "downloads" nor "deep" exists yet, so the request can only succeed if the handler
  // makes both levels.
  const fs::path target = world.Root() / "downloads" / "deep" / "level.json";
  auto request = Fetch("/level.json", std::make_shared<FileDownloadHandler>(target));
  EXPECT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  EXPECT_EQ(testing::ReadText(target), "{\"level\": 3}");
  // The target has to be alone in its folder: a working file left beside it would show up in this
  // list.
  EXPECT_EQ(testing::FileNames(target.parent_path()), std::vector<std::string>{"level.json"});
}

TEST_F(DownloadTest, AFileDownloadKeepsTheCrcOfTheBodyItWrote) {
  // The body comes in three chunks, while the expected CRC is that of the joined text, so the
  // handler has to carry its CRC from one Receive to the next instead of starting over with each
  // piece.
  server.ServeChunked("/pieces", {"first piece, ", "second piece, ", "last"});
  auto handler = std::make_shared<FileDownloadHandler>(world.Root() / "pieces.bin");
  auto request = Fetch("/pieces", handler);
  ASSERT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  EXPECT_EQ(handler->WrittenCrc(), Crc32(testing::Bytes("first piece, second piece, last")));
}

// Records which of its calls came, and fails Persist when told to.
class PersistRecorder : public MemoryDownloadHandler {
 public:
  explicit PersistRecorder(bool persists) : persists_(persists) {}
  Status Persist() override {
    // Noted before the result is chosen, so a Persist that fails is in the list as well.
    calls.push_back("Persist");
    return persists_ ? Status() : Failure("cannot keep the body");
  }
  Status Finish(const DownloadContext&) override {
    calls.push_back("Finish");
    return {};
  }
  void Abandon() override { calls.push_back("Abandon"); }

  // Filled without a lock although Persist runs on a worker and the other two on the main thread:
  // the calls of one handler do not overlap, and the test reads the list only after the request is
  // done.
  std::vector<std::string> calls;

 private:
  bool persists_;
};

// Follows the branches of CurlTransfer. End asks for Persist only when the status is below 400, so
// the 404 goes straight to Abandon. When Persist fails, Outcome turns the success into a data
// processing error and abandons the handler, so Finish is not called after it.
TEST_F(DownloadTest, AWholeGoodBodyIsPersistedBeforeFinishAndAFailedPersistFailsTheRequest) {
  server.ServeText("/body", "whole");
  server.ServeStatus("/missing", 404, "not here");
  struct Case {
    const char* path;
    bool persists;
    WebRequestResult result;
    std::vector<std::string> calls;
  } cases[] = {
      {"/body", true, WebRequestResult::Success, {"Persist", "Finish"}},
      {"/body", false, WebRequestResult::DataProcessingError, {"Persist", "Abandon"}},
      {"/missing", true, WebRequestResult::ProtocolError, {"Abandon"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + (c.persists ? " persists" : " fails to persist"));
    auto handler = std::make_shared<PersistRecorder>(c.persists);
    auto request = Fetch(c.path, handler);
    EXPECT_EQ(request->Result(), c.result);
    EXPECT_EQ(handler->calls, c.calls);
    // The message given to Failure has to reach the request word for word, with nothing put before
    // or after it.
    if (!c.persists) {
      EXPECT_EQ(request->Error(), "cannot keep the body");
    }
  }
}

TEST_F(DownloadTest, AFileThatCannotBeMadeFailsWithoutATransfer) {
  server.ServeText("/level.json", "{}");
  const fs::path folder = world.Root() / "taken";
  fs::create_directories(folder / "inside");  // a folder where the file should be
  testing::WriteText(world.Root() / "plain", "a file where a folder should be");
  using namespace std::string_literals;
  // A NUL would cut the path short, to a file of another name.
  const fs::path withNul = world.Root().string() + "/keep\0.json"s;
  // Three ways a path can be unusable: the target itself is a folder, one of its parents is a
  // plain file, or its name holds a NUL.
  for (const fs::path& target : {folder, world.Root() / "plain" / "level.json", withNul}) {
    SCOPED_TRACE(target);
    auto request = Fetch("/level.json", std::make_shared<FileDownloadHandler>(target));
    EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
    // For the last target the text looked for includes the NUL and all that follows it, so a
    // message put together from a C string would be cut at "keep" and not match.
    EXPECT_THAT(request->Error(), ::testing::HasSubstr(target.string()));
  }
  // The failure comes from Begin, which runs before the transfer starts, so the server must not
  // have seen a request at all.
  EXPECT_EQ(server.RequestCount("/level.json"), 0);
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  // "taken" is in the root too but is not expected here, as the list is of files and not folders.
  // A file named "keep", made from the path cut at its NUL, would appear in it.
  EXPECT_EQ(testing::FileNames(world.Root()), std::vector<std::string>{"plain"});
}

// A small body fails once it is all in; a large one stops the transfer long before its end, as
// the writer lets what arrives run only so far ahead of the disk.
TEST_F(DownloadTest, AFileThatCannotTakeTheWholeBodyFailsAndLeavesTheTarget) {
  // 65536 and 16777216 bytes, both far above the limit of 4096 set below, so neither body can be
  // written whole.
  for (const std::size_t size : {std::size_t{64} << 10, std::size_t{16} << 20}) {
    SCOPED_TRACE(size);
    server.ServeText("/big.bin", std::string(size, 'b'));
    const fs::path target = world.Root() / "downloads" / "big.bin";
    testing::WriteText(target, "old");
    std::shared_ptr<WebRequest> request;
    {
      // In force for the fetch alone: the old target is written before it, and the block ends
      // before the checks.
      testing::FileSizeLimit limit(4096);
      request = Fetch("/big.bin", std::make_shared<FileDownloadHandler>(target));
    }
    EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
    EXPECT_THAT(request->Error(), ::testing::HasSubstr(target.string()));
    EXPECT_EQ(testing::ReadText(target), "old");
    EXPECT_EQ(testing::FileNames(target.parent_path()), std::vector<std::string>{"big.bin"});
    // The early stop can only be seen when the body is more than twice what the writer may queue.
    // Half the body is then more than a full queue, so even a transfer that filled the queue
    // before it was stopped stays under size / 2, which is 8388608 bytes for the large body.
    if (size > QueuedFileWriter::kMaxQueuedBytes * 2) {
      EXPECT_LT(request->DownloadedBytes(), static_cast<std::int64_t>(size / 2));
    }
  }
}

TEST_F(DownloadTest, AFileThatCannotReplaceItsTargetFailsTheRequest) {
  server.ServeChunked("/held.bin", {"partial", "rest"}, true);
  const fs::path folder = world.Root() / "gone";
  const fs::path target = folder / "held.bin";
  auto request = WebRequest::Create(server.Url("/held.bin"));
  request->SetDownloadHandler(std::make_shared<FileDownloadHandler>(target));
  request->Send();
  // Bytes have arrived, so Begin is over and has made the folder. Removing it any earlier would
  // prove nothing, as Begin would simply make it again.
  ASSERT_TRUE(world.StepUntil([&] { return request->DownloadedBytes() > 0; }));
  fs::remove_all(folder);
  server.Release();
  ASSERT_TRUE(StepUntilDone(request));
  EXPECT_EQ(request->Result(), WebRequestResult::DataProcessingError);
  EXPECT_THAT(request->Error(), ::testing::HasSubstr(target.string()));
  // The failed request must not bring the folder back while it tries to place or clean up its
  // file.
  EXPECT_FALSE(fs::exists(folder));
}

TEST_F(DownloadTest, AFileDownloadReplacesItsTargetOnlyWhenItSucceeds) {
  server.ServeText("/whole.bin", "new");
  server.ServeStatus("/missing.bin", 404, "not found page");
  server.ServeCutShort("/cut.bin", "half", 100);
  server.ServeChunked("/held.bin", {"partial", "rest"}, true);
  const struct {
    const char* path;
    bool abort;  // once the first bytes are in
    WebRequestResult result;
    const char* left;
  } cases[] = {
      {"/whole.bin", false, WebRequestResult::Success, "new"},
      {"/missing.bin", false, WebRequestResult::ProtocolError, "old"},
      {"/cut.bin", false, WebRequestResult::ConnectionError, "old"},
      {"/held.bin", true, WebRequestResult::ConnectionError, "old"},
  };
  // Every ending runs in both flush modes, since the mode may change who flushes the file but not
  // when the target is replaced.
  for (FileDownloadFlush flush :
       {FileDownloadFlush::BeforeCompletion, FileDownloadFlush::ByCaller}) {
    const bool byCaller = flush == FileDownloadFlush::ByCaller;
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.path) + (byCaller ? " flushed by the caller" : ""));
      // Each run gets a folder of its own, for example "casewhole.bin" and "casewhole.bin-later",
      // so the list of names below shows only what that run left.
      const fs::path folder =
          world.Root() / ("case" + std::string(c.path).substr(1) + (byCaller ? "-later" : ""));
      const fs::path target = folder / "target.bin";
      testing::WriteText(target, "old");
      auto request = WebRequest::Create(server.Url(c.path));
      auto handler = std::make_shared<FileDownloadHandler>(target, flush);
      request->SetDownloadHandler(handler);
      request->Send();
      if (c.abort) {
        ASSERT_TRUE(world.StepUntil([&] { return request->DownloadedBytes() > 0; }));
        EXPECT_EQ(testing::ReadText(target), "old");  // written beside it meanwhile
        request->Abort();
      }
      ASSERT_TRUE(StepUntilDone(request));
      EXPECT_EQ(request->Result(), c.result);
      EXPECT_EQ(testing::ReadText(target), c.left);
      // Holds after success and failure alike, and before the caller flushes anything: by now the
      // working file has either become the target or been removed.
      EXPECT_EQ(testing::FileNames(folder), std::vector<std::string>{"target.bin"});
      // Only a file put in place is handed over, once.
      std::optional<UnflushedFile> unflushed = handler->TakeUnflushed();
      // True in one of the eight runs, /whole.bin flushed by the caller. A failed download has put
      // no file in place, and in the other mode the flush was already done before the request
      // completed.
      const bool placed = byCaller && c.result == WebRequestResult::Success;
      ASSERT_EQ(unflushed.has_value(), placed);
      if (placed) {
        EXPECT_TRUE(unflushed->Flush());
      }
      EXPECT_FALSE(handler->TakeUnflushed());
    }
  }
  // Both rounds abort /held.bin while the server still keeps back the rest of its body, so the
  // release has to come after the loops.
  server.Release();
}

// Builds one real bundle with a single text asset, reads the file back and serves exactly those
// bytes, so crc is the CRC of the body as it is downloaded. The second address serves plain text,
// for a body that arrives whole but cannot be opened as a bundle.
class BundleDownloadTest : public DownloadTest {
 protected:
  BundleDownloadTest() {
    BundleWriter writer("scripts");
    EXPECT_TRUE(
        writer.Add("Assets/Scripts/Main.txt", "TextAsset", testing::Bytes("return 'main'")));
    const fs::path file = world.Root() / "scripts.bundle";
    EXPECT_TRUE(writer.Write(file.string()));
    bundle = testing::ReadBytes(file);
    crc = Crc32(bundle);
    ServeBytes("/scripts.bundle", bundle);
    ServeBytes("/not-a.bundle", testing::Bytes("just text"));
  }

  BundleCache& Cache() { return world->Service<ContentCatalog>().Bundles(); }

  // A made-up key of 32 hexadecimal digits. The cached download succeeds with it, so the hash only
  // names the cache entry and is not checked against the bundle's bytes.
  static constexpr const char* kHash = "0123456789abcdef0123456789abcdef";
  std::vector<std::uint8_t> bundle;
  std::uint32_t crc = 0;
};

TEST_F(BundleDownloadTest, ABundleLoadsWhenItsCrcHolds) {
  struct Case {
    const char* what;
    // A function and not a ready handler, so each handler is made in its own turn, after the cache
    // has been cleared, and serves a single request.
    std::function<std::shared_ptr<BundleDownloadHandler>()> make;
    const char* path;
    bool loads;
    bool cached;
  };
  const Case cases[] = {
      {"unchecked", [] { return std::make_shared<BundleDownloadHandler>(); }, "/scripts.bundle",
       true, false},
      {"right CRC", [&] { return std::make_shared<BundleDownloadHandler>(crc); }, "/scripts.bundle",
       true, false},
      {"wrong CRC", [&] { return std::make_shared<BundleDownloadHandler>(crc + 1); },
       "/scripts.bundle", false, false},
      {"not a bundle", [] { return std::make_shared<BundleDownloadHandler>(); }, "/not-a.bundle",
       false, false},
      {"cached, wrong CRC",
       [&] { return std::make_shared<BundleDownloadHandler>("scripts", kHash, crc + 1); },
       "/scripts.bundle", false, false},
      {"cached, not a bundle",
       [] { return std::make_shared<BundleDownloadHandler>("scripts", kHash, 0); }, "/not-a.bundle",
       false, false},
      {"cached, name escaping the cache",
       [&] { return std::make_shared<BundleDownloadHandler>("../scripts", kHash, crc); },
       "/scripts.bundle", false, false},
      {"cached, right CRC",
       [&] { return std::make_shared<BundleDownloadHandler>("scripts", kHash, crc); },
       "/scripts.bundle", true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cached cases share one hash and, but for the escaping name, one bundle name. An entry
    // left by one of them would make IsCached true for a later one, so clearing keeps the cases
    // independent of their order.
    Cache().ClearAll();
    auto handler = c.make();
    auto request = Fetch(c.path, handler);
    EXPECT_EQ(request->Result(),
              c.loads ? WebRequestResult::Success : WebRequestResult::DataProcessingError)
        << request->Error();
    // Asked in the uncached cases too: a handler made without a name and hash must not store
    // anything, even when its bundle loads.
    EXPECT_EQ(Cache().IsCached("scripts", kHash), c.cached);
    // An ASSERT, because the lines below dereference the bundle.
    ASSERT_EQ(handler->Bundle() != nullptr, c.loads);
    if (c.loads) {
      // Loading the asset by the path given to the writer shows that the bundle can really be
      // used, not just that an object was made.
      auto text = handler->Bundle()->LoadAsset<TextAsset>("Assets/Scripts/Main.txt");
      ASSERT_NE(text, nullptr);
      EXPECT_EQ(text->Text(), "return 'main'");
    }
  }
}

// The 404 makes the outcome a protocol error, so the handler is abandoned without Persist or
// Finish. No bundle may come of the body, and no entry may be stored under the name and hash.
TEST_F(BundleDownloadTest, AnErrorStatusNeverReachesTheBundle) {
  server.ServeStatus("/missing.bundle", 404);
  auto handler = std::make_shared<BundleDownloadHandler>("scripts", kHash, 0);
  auto request = Fetch("/missing.bundle", handler);
  EXPECT_EQ(request->Result(), WebRequestResult::ProtocolError);
  EXPECT_EQ(handler->Bundle(), nullptr);
  EXPECT_FALSE(Cache().IsCached("scripts", kHash));
}

TEST_F(DownloadTest, ATextureIsDecodedAndNamedAfterItsAddress) {
  // The sides differ, and the painted pixel is in the last column and row: with width and height
  // swapped, (1, 2) would lie outside the image. Its channels differ as well, so blue read as red
  // would give 10 and not 30.
  Texture2D source("source", 2, 3);
  source.SetPixel(1, 2, Color32{10, 20, 30, 255});
  ServeBytes("/icons/sword.png", source.EncodeToPng());
  ServeBytes("/icons/broken.png", testing::Bytes("not a png"));

  auto handler = std::make_shared<TextureDownloadHandler>();
  auto request = Fetch("/icons/sword.png", handler);
  ASSERT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  ASSERT_NE(handler->Texture(), nullptr);
  EXPECT_EQ(handler->Texture()->Name(), "sword.png");
  EXPECT_EQ(handler->Texture()->Width(), 2);
  EXPECT_EQ(handler->Texture()->GetPixel(1, 2).b, 30);
  // The handler still holds the encoded body after decoding it, and the bytes are the PNG as
  // served, not the pixels.
  EXPECT_EQ(handler->Bytes(), source.EncodeToPng());

  auto broken = std::make_shared<TextureDownloadHandler>();
  // The body arrives whole, so the error can only come from decoding it, and no half-made texture
  // may be left in the handler.
  EXPECT_EQ(Fetch("/icons/broken.png", broken)->Result(), WebRequestResult::DataProcessingError);
  EXPECT_EQ(broken->Texture(), nullptr);
}

TEST_F(DownloadTest, AnAudioClipKeepsItsBytesAndIsNamedAfterItsAddress) {
  // Far too short to be a playable sound, yet the request succeeds, so the download does not
  // decode the clip. The zero bytes check that the body is not treated as text on its way.
  const std::vector<std::uint8_t> sound = {'O', 'g', 'g', 'S', 0, 2, 0};
  ServeBytes("/sounds/theme.ogg", sound);
  auto handler = std::make_shared<AudioClipDownloadHandler>();
  // The query is not part of the clip's name: "theme.ogg?v=2" has to give "theme.ogg".
  auto request = WebRequest::Create(server.Url("/sounds/theme.ogg?v=2"));
  request->SetDownloadHandler(handler);
  request->Send();
  ASSERT_TRUE(StepUntilDone(request));
  ASSERT_EQ(request->Result(), WebRequestResult::Success) << request->Error();
  ASSERT_NE(handler->Clip(), nullptr);
  EXPECT_EQ(handler->Clip()->Name(), "theme.ogg");
  EXPECT_EQ(handler->Bytes(), sound);
}

}  // namespace
}  // namespace engine
