// The catalog on packed content: scenes, download sizes, downloads into the bundle cache.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/content/pack/content_builder.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_cache.h"
#include "engine/content/content_catalog.h"
#include "engine/core/scene_object.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace tarnwick::pack {
namespace {

namespace fs = std::filesystem;
using engine::AsyncOperationHandle;
using engine::AsyncOperationStatus;

class CatalogRoadTest : public ::testing::Test {
 protected:
  CatalogRoadTest() {
    fs::path source = world.Root() / "source";
    out = world.Root() / "out";
    testing::WriteText(source / "Assets/Scripts/Main.txt", "return 'main'");
    testing::WriteText(
        source / "Assets/Maps/Battle.scene",
        R"({"roots": [{"name": "Map"}, {"name": "Spawner", "children": [{"name": "Gate"}]}]})");
    auto built = BuildContent(source.string(), out.string());
    EXPECT_TRUE(built) << built.error().message;
    world->GetPaths().streamingAssetsPath = (out / "app").string();
    EXPECT_TRUE(catalog.InitializeAsync().IsDone());
  }

  // Sends every bundle to the content server, served from OUT/cdn by a fake web transport.
  void UseContentServer(bool serverAnswers = true) {
    catalog.SetInternalIdTransform([](const engine::IResourceLocation& location) {
      return location.Data() ? "https://cdn.test/" + location.Data()->bundleName + ".bundle"
                             : location.InternalId();
    });
    catalog.SetWebFetch([this, serverAnswers](const std::string& url, auto done) {
      fetched.push_back(url);
      std::ifstream in(out / "cdn" / fs::path(url).filename(), std::ios::binary);
      if (!serverAnswers || !in) {
        done(engine::Failure("404"));
        return;
      }
      done(std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {}));
    });
  }

  std::int64_t DownloadSize() {
    AsyncOperationHandle size = catalog.GetDownloadSizeAsync({"Assets/Scripts/Main.txt"});
    return *size.ValueAs<std::int64_t>();
  }

  testing::TestWorld world;
  engine::ContentCatalog& catalog = world->Service<engine::ContentCatalog>();
  fs::path out;
  std::vector<std::string> fetched;
};

TEST_F(CatalogRoadTest, AScenesObjectsAppearAtTheEndOfTheFrameAndGoWithItsUnload) {
  AsyncOperationHandle scene = catalog.LoadSceneAsync("Assets/Maps/Battle.scene");
  EXPECT_FALSE(scene.IsDone());
  world.Step();
  ASSERT_EQ(scene.Status(), AsyncOperationStatus::Succeeded) << scene.OperationException();
  EXPECT_EQ(scene.ValueAs<engine::SceneInstance>()->Name(), "Assets/Maps/Battle.scene");
  EXPECT_EQ(world->GetScenes().ActiveScene().Name(), "Assets/Maps/Battle.scene");
  EXPECT_TRUE(engine::SceneObject::Find("Spawner/Gate"));

  AsyncOperationHandle unload = catalog.UnloadSceneAsync(scene);
  world.Step();
  EXPECT_EQ(unload.Status(), AsyncOperationStatus::Succeeded);
  EXPECT_FALSE(engine::SceneObject::Find("Map"));
  EXPECT_FALSE(scene.IsValid());
  EXPECT_EQ(catalog.LoadSceneAsync("Assets/Scripts/Main.txt").Status(),
            AsyncOperationStatus::Failed);
}

TEST_F(CatalogRoadTest, LocalBundlesNeedNoDownload) {
  EXPECT_EQ(DownloadSize(), 0);
  AsyncOperationHandle download = catalog.DownloadDependenciesAsync({"Assets/Scripts/Main.txt"});
  EXPECT_EQ(download.Status(), AsyncOperationStatus::Succeeded);
}

TEST_F(CatalogRoadTest, RemoteBundlesAreMeasuredDownloadedIntoTheCacheAndLoadedFromIt) {
  UseContentServer();
  const std::int64_t bundleSize = fs::file_size(out / "cdn/scripts.bundle");
  EXPECT_EQ(DownloadSize(), bundleSize);

  AsyncOperationHandle download = catalog.DownloadDependenciesAsync({"Assets/Scripts/Main.txt"});
  ASSERT_EQ(download.Status(), AsyncOperationStatus::Succeeded) << download.OperationException();
  EXPECT_EQ(download.PercentComplete(), 1.0f);
  EXPECT_EQ(fetched, (std::vector<std::string>{"https://cdn.test/scripts.bundle"}));
  EXPECT_EQ(DownloadSize(), 0);

  AsyncOperationHandle text = catalog.LoadAssetAsync("Assets/Scripts/Main.txt");
  ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded) << text.OperationException();
  EXPECT_EQ(text.ResultAs<engine::TextAsset>()->Text(), "return 'main'");
  EXPECT_EQ(fetched.size(), 1u);  // loaded from the cache

  text.Release();
  catalog.ClearDependencyCacheAsync(std::vector<std::string>{"Assets/Scripts/Main.txt"});
  EXPECT_EQ(DownloadSize(), bundleSize);
}

TEST_F(CatalogRoadTest, ALoadFetchesAMissingRemoteBundleItself) {
  UseContentServer();
  AsyncOperationHandle text = catalog.LoadAssetAsync("Assets/Scripts/Main.txt");
  ASSERT_EQ(text.Status(), AsyncOperationStatus::Succeeded) << text.OperationException();
  EXPECT_EQ(fetched.size(), 1u);
  EXPECT_EQ(DownloadSize(), 0);
}

TEST_F(CatalogRoadTest, DownloadsFailWithoutATransportOrWhenTheServerFails) {
  UseContentServer(false);
  AsyncOperationHandle failed = catalog.DownloadDependenciesAsync({"Assets/Scripts/Main.txt"});
  EXPECT_EQ(failed.Status(), AsyncOperationStatus::Failed);
  EXPECT_NE(failed.OperationException().find("404"), std::string::npos);

  catalog.SetWebFetch({});
  AsyncOperationHandle none = catalog.DownloadDependenciesAsync({"Assets/Scripts/Main.txt"});
  EXPECT_EQ(none.Status(), AsyncOperationStatus::Failed);
  EXPECT_EQ(catalog.LoadAssetAsync("Assets/Scripts/Main.txt").Status(),
            AsyncOperationStatus::Failed);
}

}  // namespace
}  // namespace tarnwick::pack
