// The launcher's catalog road on content packed twice from one source: the packed application
// is version 1, the local content server serves version 2.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/content/crc.h"
#include "engine/content/pack/content_builder.h"
#include "engine/core/scene_object.h"
#include "engine/web/web_catalog.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/downloader.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;
using Common::Extend::CatalogEx;
using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;
using engine::LocationPtr;
using Game::GameDefine;

// Drives the launcher's update path end to end. The fixture packs one source twice, starts on
// version 1 as the installed application and serves the bundles and catalog of version 2 from a
// local server. The tests then follow the launcher's order: read the runtime data, place the new
// catalog in the cache, swap it in, choose the bundles to fetch and download them. Request counts
// and the text of Main.txt, "return 'v1'" or "return 'v2'", show where content came from.
class CatalogRoad : public ::testing::Test {
 protected:
  CatalogRoad() {
    const fs::path source = world.Root() / "source";
    testing::WriteText(
        source / "Assets/UI/Panel.prefab",
        R"({"name": "Panel", "components": [{"type": "Transform", "id": 1, "fields": {}}]})");
    // Only Main.txt differs between the two packs, so the scripts bundle changes and the interface
    // bundle does not.
    Pack(source, "return 'v1'", world.Root() / "v1");
    Pack(source, "return 'v2'", world.Root() / "v2");
    // Only the second pack's files are served, so whatever comes from the server is version 2.
    for (const auto& file : fs::directory_iterator(world.Root() / "v2/cdn")) {
      server.ServeText("/cdn/" + file.path().filename().string(), testing::ReadText(file.path()),
                       "application/octet-stream");
    }
    // The application path has to point at version 1 before the catalog is connected and
    // initialised.
    world->GetPaths().streamingAssetsPath = (world.Root() / "v1/app").string();
    engine::ConnectContentCatalog(world.World());
    GameDefine::SetASSETS_CDN_URL(server.Url("/cdn"));
    CatalogEx::ResetTransformFunc();
    Wait(resources.AutoUpdateInitializeAsync(kLauncher));
    CatalogEx::Init();
    // GetAssetBundleMap keeps its first result, so this call fixes the bundle map to version 1 for
    // later lookups, even after a catalog update.
    resources.GetAssetBundleMap(testing::ReadText(world.Root() / "v1/app/aa/catalog.json"));
  }

  // A separate void function, because ASSERT_TRUE returns on failure and cannot be used in a
  // constructor. A failed assertion leaves Pack, not the fixture's constructor.
  static void Pack(const fs::path& source, const std::string& main, const fs::path& out) {
    testing::WriteText(source / "Assets/Scripts/Main.txt", main);
    auto built = tarnwick::pack::BuildContent(source.string(), out.string());
    ASSERT_TRUE(built) << built.error().message;
  }

  // Steps the world until the handle is done and expects success. The expectations are not fatal,
  // so the handle comes back even after a failure; a test that wants a failure must step by
  // itself.
  AsyncOperationHandle Wait(AsyncOperationHandle handle) {
    EXPECT_TRUE(world.StepUntil([&] { return handle.IsDone(); }));
    EXPECT_EQ(handle.Status(), AsyncOperationStatus::Succeeded) << handle.OperationException();
    return handle;
  }

  std::string RemoteCatalogUrl() {
    auto data = Wait(resources.ALoadRuntimeData(kLauncher)).ValueAs<engine::RuntimeData>();
    // A missing remote address turns into an empty string, which then fails the comparisons.
    return ResManager::AGetRemoteCatalogUrl(*data).value_or("");
  }

  // The launcher's download of the catalog, then its update. Value: the new location map.
  std::shared_ptr<engine::ResourceLocationMap> UpdateToServerCatalog() {
    const std::string cached = ResManager::AGetCachedCatalogUrl(RemoteCatalogUrl());
    // The file must be in place before UpdateCatalogs reads it. It is copied from disk, so the
    // server sees no request for the catalog.
    testing::WriteText(cached, testing::ReadText(world.Root() / "v2/cdn/catalog_1000.json"));
    return *Wait(resources.UpdateCatalogs(cached, kLauncher))
                .ValueAs<std::shared_ptr<engine::ResourceLocationMap>>();
  }

  // The front location has the chosen bundles as its dependencies, so its size is the size of them
  // all.
  std::int64_t DownloadSize(const std::vector<LocationPtr>& fetch) {
    return *Wait(resources.GetDownloadSizeAsync({fetch.front()}, kLauncher))
                .ValueAs<std::int64_t>();
  }

  std::string SyncText() {
    return std::string(CatalogEx::LoadAsset<engine::TextAsset>("Assets/Scripts/Main.txt")->Text());
  }

  const Referrer kLauncher{"launcher"};
  // Members are built in this order and destroyed in reverse: the server outlives the world, and
  // the manager is first asked for once the world exists.
  testing::LocalHttpServer server;
  testing::TestWorld world;
  ResManager& resources = ResManager::Instance();
};

TEST_F(CatalogRoad, CatalogAddressesComeFromTheRuntimeDataAndTheHashIsFetched) {
  const std::string url = RemoteCatalogUrl();
  EXPECT_EQ(url, server.Url("/cdn/catalog_1000.json"));
  EXPECT_EQ(ResManager::AGetCachedCatalogUrl(url),
            world->GetPaths().persistentDataPath + "/ContentCache/catalog_1000.json");
  // The folder still carries its placeholder, while the cached address above is fully resolved.
  EXPECT_EQ(ResManager::CatalogCacheDataFolder(), "{Engine.PersistentDataPath}/ContentCache/");

  bool called = false;
  AsyncOperationHandle hash = Wait(resources.CheckCatalog(
      url, kLauncher, [&](const AsyncOperationHandle& done) { called = done.IsDone(); }));
  EXPECT_EQ(*hash.ValueAs<std::string>(),
            testing::ReadText(world.Root() / "v2/cdn/catalog_1000.hash"));
  // One request shows that the hash came from the server and not from a local file.
  EXPECT_EQ(server.RequestCount("/cdn/catalog_1000.hash"), 1);
  EXPECT_TRUE(called);
  EXPECT_EQ(resources.m_dictObjectAssets.at(kLauncher).size(), 3u);  // init, runtime data, hash
}

TEST_F(CatalogRoad, TheNewBundleIsMeasuredDownloadedAndLoadedThenNothingIsLeft) {
  // Turns the own downloader off, so ToFetch decides by the engine's download size instead of the
  // downloader's record.
  GameDefine::VersionInfo::TarStr() = "VersionInfo = { custom_downloader = \"false\", }";
  std::vector<LocationPtr> bundles;
  auto fetch =
      ResManager::CullAndConvertValidKeyList(UpdateToServerCatalog()->Locations(), bundles);
  ASSERT_EQ(bundles.size(), 1u);  // the interface bundle is packed with the same CRC
  EXPECT_EQ(bundles[0]->Data()->bundleName, "scripts");
  ASSERT_EQ(fetch.size(), 1u);
  EXPECT_EQ(fetch[0]->PrimaryKey(), ResManager::kFetchLocationKey);
  EXPECT_EQ(fetch[0]->Dependencies(), bundles);
  // With one bundle to fetch, the size equals that of the served file.
  EXPECT_EQ(DownloadSize(fetch),
            static_cast<std::int64_t>(fs::file_size(world.Root() / "v2/cdn/scripts.bundle")));

  Wait(resources.DownloadDependenciesAsync({fetch.front()}, kLauncher));
  EXPECT_EQ(server.RequestCount("/cdn/scripts.bundle"), 1);
  AsyncOperationHandle text =
      Wait(world->Service<engine::ContentCatalog>().LoadAssetAsync("Assets/Scripts/Main.txt"));
  EXPECT_EQ(text.ResultAs<engine::TextAsset>()->Text(), "return 'v2'");
  // The synchronous load finds the downloaded bundle as well; the count below stays at 1, so
  // neither load fetched it again.
  EXPECT_EQ(SyncText(), "return 'v2'");
  EXPECT_TRUE(CatalogEx::Instantiate("Assets/UI/Panel.prefab"));
  EXPECT_EQ(server.RequestCount("/cdn/scripts.bundle"), 1);

  // After the download the engine reports less than one byte to fetch, so the same catalog now
  // yields no bundles and a fetch location of size 0.
  fetch = ResManager::CullAndConvertValidKeyList(UpdateToServerCatalog()->Locations(), bundles);
  EXPECT_TRUE(bundles.empty());
  EXPECT_EQ(DownloadSize(fetch), 0);
}

TEST_F(CatalogRoad, WithTheOwnDownloaderWhatItsRecordHoldsIsNotFetched) {
  // No version text is set in this test; the own downloader is the default here.
  ASSERT_TRUE(GameDefine::VersionInfo::CustomDownloader());
  const std::string bundle = testing::ReadText(world.Root() / "v2/cdn/scripts.bundle");
  const std::string hash = tarnwick::pack::Md5Hex(bundle);
  const std::uint32_t crc = engine::Crc32(testing::Bytes(bundle));
  // The record carries the hash and CRC of the served bundle and marks it as done. The bundle
  // itself is not written, so the choice rests on the record alone.
  engine::Json entry{{"m_Key", "scripts.bundle"}, {"m_Path", Downloader::CachedDir()},
                     {"m_CachedHash", {hash}},    {"m_Hash", hash},
                     {"m_CachedCrc", {crc}},      {"m_Crc", crc},
                     {"m_IsDone", true}};
  testing::WriteText(Downloader::CachedFile(),
                     engine::Json{{"keys", {"scripts.bundle"}}, {"values", {entry}}}.dump());

  std::vector<LocationPtr> bundles;
  auto fetch =
      ResManager::CullAndConvertValidKeyList(UpdateToServerCatalog()->Locations(), bundles);
  EXPECT_TRUE(bundles.empty());
  EXPECT_TRUE(fetch.front()->Dependencies().empty());
  const std::string cachedFile =
      Downloader::GetUrlCachedPath(server.Url("/cdn/scripts.bundle"), hash);
  // A path other than the address means that the downloader points to its local copy.
  EXPECT_NE(cachedFile, server.Url("/cdn/scripts.bundle"));
  EXPECT_EQ(server.RequestCount("/cdn/scripts.bundle"), 0);
}

TEST_F(CatalogRoad, ACatalogThatIsNotJsonFailsWithOneErrorAndKeepsTheLoadedOnes) {
  const auto before = world->Service<engine::ContentCatalog>().ResourceLocators();
  const std::string cached = ResManager::AGetCachedCatalogUrl(RemoteCatalogUrl());
  testing::WriteText(cached, "{not json");
  world.ClearLogs();
  // Wait is not used because it expects success; one step is enough for this failure to arrive.
  AsyncOperationHandle update = resources.UpdateCatalogs(cached, kLauncher);
  world.Step();
  EXPECT_EQ(update.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(world.Messages(engine::LogType::Error).size(), 1u);
  // The locators are compared with those taken before the update, so a failed swap must leave the
  // list as it was.
  EXPECT_EQ(world->Service<engine::ContentCatalog>().ResourceLocators(), before);
  EXPECT_EQ(SyncText(), "return 'v1'");
}

TEST_F(CatalogRoad, ASyncLoadOfABundleInNeitherCacheNorApplicationRaisesAndIsReleased) {
  // The catalog now names version 2 of the scripts bundle, which has not been downloaded. Removing
  // the packed copy leaves no local source.
  UpdateToServerCatalog();
  const fs::path packed = world.Root() / "v1/app/aa/scripts.bundle";
  const std::string bytes = testing::ReadText(packed);
  fs::remove(packed);
  try {
    SyncText();
    // FAIL returns from the test, so the checks after the catch block run only once the exception
    // was thrown.
    FAIL() << "no exception";
  } catch (const std::runtime_error& error) {
    EXPECT_TRUE(
        std::string(error.what())
            .starts_with("Sync LoadAsset has null result Assets/Scripts/Main.txt Exception: "))
        << error.what();
  }
  EXPECT_TRUE(world.Logged(engine::LogType::Error,
                           "the bundle failed " + server.Url("/cdn/scripts.bundle")));
  // The synchronous load does not turn to the server, even though the server has the bundle.
  EXPECT_EQ(server.RequestCount("/cdn/scripts.bundle"), 0);

  // The packed copy of the other version serves, with a warning; the failed load held nothing.
  testing::WriteText(packed, bytes);
  // With the packed file back, the load succeeds with the older text although the catalog
  // describes version 2.
  EXPECT_EQ(SyncText(), "return 'v1'");
  bool warned = false;
  for (const std::string& line : world.Messages(engine::LogType::Warning)) {
    warned = warned || line.starts_with("The packed copy " + packed.string());
  }
  EXPECT_TRUE(warned);
}

TEST(CullAndConvertValidKeyList, TheFirstLocationOfABundleNameDecidesAndTheFetchLocationListsThem) {
  testing::TestWorld world;
  // The own downloader is off, so the addresses of these made-up locations need not start with
  // "http" to be chosen.
  GameDefine::VersionInfo::TarStr() = "VersionInfo = { custom_downloader = \"false\", }";
  GameDefine::SetASSETS_CDN_URL("http://cdn.test");
  CatalogEx::ResetTransformFunc();
  // Builds a bundle location whose hash is one character repeated 32 times: "ui" and 'a' give the
  // key ui_ followed by 32 a's and .bundle. A given key replaces this form.
  auto bundle = [](const std::string& name, char hash, const std::string& key) {
    const std::string version(32, hash);
    return std::make_shared<engine::ResourceLocation>(
        key.empty() ? name + "_" + version + ".bundle" : key, "x",
        engine::ContentCatalog::kBundleProvider, "IAssetBundleResource", std::vector<LocationPtr>{},
        engine::AssetBundleRequestOptions{version, 1, name, 5, false});
  };
  const LocationPtr first = bundle("ui", 'a', "");
  const LocationPtr later = bundle("ui", 'b', "");  // the same plain name, another key
  const LocationPtr other = bundle("map", 'c', "");
  // It carries bundle data, but its key does not end in .bundle, so it must be left out.
  const LocationPtr notABundle = bundle("text", 'd', "Assets/Text.txt");
  engine::ResourceLocationMap::Map map;
  map["k1"] = {first, notABundle};
  // The expected result needs k1 to be visited before k2: first is taken from k1, then later falls
  // out by its name, other is added, and the second first is a repeat.
  map["k2"] = {later, other, first};
  // The list starts with an entry to show that the function clears it; otherwise other would
  // appear twice.
  std::vector<LocationPtr> out{other};
  auto fetch = ResManager::CullAndConvertValidKeyList(map, out);
  EXPECT_EQ(out, (std::vector<LocationPtr>{first, other}));
  ASSERT_EQ(fetch.size(), 1u);
  EXPECT_EQ(fetch[0]->PrimaryKey(), "Update Res");
  EXPECT_EQ(fetch[0]->InternalId(),
            world->Service<engine::ContentCatalog>().RuntimePath() + "/settings.json");
  EXPECT_EQ(fetch[0]->ProviderId(), engine::ContentCatalog::kJsonAssetProvider);
  EXPECT_EQ(fetch[0]->Dependencies(), out);
}

}  // namespace
}  // namespace Common::Utils
