/*
 * These tests run catalog initialisation and loading against real files in a test world's runtime
 * and cache folders. Each one arranges settings and catalogs on disk, starts the operation, and
 * checks the handle, the log and the registered locators. Together they fix which catalog is
 * preferred and require that bad files end in a failed handle with one logged error, not in an
 * exception. The cached catalog's name is derived from the settings, so the two must agree.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/catalog_data.h"
#include "engine/content/content_catalog.h"
#include "testing/deep_catalog.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

namespace fs = std::filesystem;

// Holds the single key "a". The generated catalogs use keys such as "k2" instead, so a lookup
// shows which catalog was loaded.
const char* kCatalog = R"({"locations": [{"primaryKey": "a", "internalId": "a", "providerId": "p"}],
                            "keys": [{"key": "a", "locations": [0]}]})";
// Names the catalog "catalog_1000", so that a cached copy is <cache folder>/catalog_1000.json.
const char* kSettings = R"({"catalogLocations": [{"keys": ["CatalogHash"],
    "internalId": "{Game.Cdn}/catalog_1000.hash", "providerId": "Engine.TextDataProvider"}]})";

// The catalog is a reference to a service of the world, so the world must be declared before it.
// Paths are built from the catalog's own folders, which keeps the tests independent of where those
// lie.
class CatalogFilesTest : public ::testing::Test {
 public:
  fs::path Packed(const std::string& name) { return fs::path(catalog.RuntimePath()) / name; }
  fs::path Cached(const std::string& name) { return fs::path(catalog.CachePath()) / name; }

  // Whether the initialisation succeeded; it must never throw, and it reads no file later.
  bool Initialize() {
    // The handle is declared outside the macro so that it can be examined afterwards. It must be
    // done as soon as the call returns, because local files are read within the call.
    AsyncOperationHandle initialized;
    EXPECT_NO_THROW(initialized = catalog.InitializeAsync());
    EXPECT_TRUE(initialized.IsDone());
    return initialized.Status() == AsyncOperationStatus::Succeeded;
  }

  testing::TestWorld world;
  ContentCatalog& catalog = world->Service<ContentCatalog>();
};

TEST_F(CatalogFilesTest, InitialisesFromTheCachedCatalogWhenThereIsOneElseFromThePackedOne) {
  testing::WriteText(Packed("settings.json"), kSettings);
  testing::WriteText(Packed("catalog.json"), kCatalog);
  ASSERT_TRUE(Initialize());
  std::vector<LocationPtr> found;
  EXPECT_TRUE(catalog.Locate("a", "Object", found));

  // The packed catalog is still there, so finding "k2" and not "a" proves that the cached copy
  // took precedence.
  testing::WriteText(Cached("catalog_1000.json"), testing::DeepCatalogText(3));
  // Without this the locator from the first initialisation would still answer for "a".
  catalog.ClearResourceLocators();
  ASSERT_TRUE(Initialize());
  EXPECT_FALSE(catalog.Locate("a", "Object", found));
  EXPECT_TRUE(catalog.Locate("k2", "Object", found));
  EXPECT_TRUE(world.Logs().empty());
}

TEST_F(CatalogFilesTest, AnUnreadableOrHostileFileFailsTheInitialisationWithOneErrorLine) {
  // The expected error is a fragment, because the full message may hold a path that depends on the
  // machine.
  struct Case {
    const char* what;
    std::function<void(CatalogFilesTest&)> arrange;
    const char* error;
  };
  auto folder = [](const fs::path& path) { fs::create_directories(path); };
  // A folder in place of a file exists but cannot be read as one. That separates the "cannot be
  // read" errors from "not found" without relying on file permissions.
  const Case cases[] = {
      {"no runtime data", [](auto&) {}, "Runtime data not found at "},
      {"runtime data that is a folder", [&](auto& test) { folder(test.Packed("settings.json")); },
       "Runtime data cannot be read: "},
      {"a packed catalog that is a folder",
       [&](auto& test) {
         testing::WriteText(test.Packed("settings.json"), kSettings);
         folder(test.Packed("catalog.json"));
       },
       "Loading the catalog "},
      {"a cached catalog that is a folder",
       [&](auto& test) {
         testing::WriteText(test.Packed("settings.json"), kSettings);
         // The packed catalog is valid here, so the failure shows that an unreadable cached copy
         // is not skipped in its favour.
         testing::WriteText(test.Packed("catalog.json"), kCatalog);
         folder(test.Cached("catalog_1000.json"));
       },
       "Loading the catalog "},
      {"a packed catalog 14000 locations deep",
       [](auto& test) {
         testing::WriteText(test.Packed("settings.json"), kSettings);
         testing::WriteText(test.Packed("catalog.json"), testing::DeepCatalogText(14000));
       },
       "is deeper than 64"},
      {"a cached catalog 14000 locations deep",
       [](auto& test) {
         testing::WriteText(test.Packed("settings.json"), kSettings);
         testing::WriteText(test.Packed("catalog.json"), kCatalog);
         testing::WriteText(test.Cached("catalog_1000.json"),
                            testing::DeepCatalogText(14000, true));
       },
       "is deeper than 64"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both folders are emptied for each case; a cached catalog left from an earlier one would be
    // chosen over the packed one. The logs are cleared too, so the count of one error belongs to
    // this case alone.
    fs::remove_all(catalog.RuntimePath());
    fs::remove_all(catalog.CachePath());
    world.ClearLogs();
    c.arrange(*this);
    EXPECT_FALSE(Initialize());
    const auto errors = world.Messages(LogType::Error);
    // This must stop the test on failure, since the first element is read next.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_THAT(errors[0], ::testing::HasSubstr(c.error));
    // A refused catalog must leave no locator behind, not even a partly filled one.
    EXPECT_TRUE(catalog.ResourceLocators().empty());
  }
}

TEST_F(CatalogFilesTest, LoadingAnUnreadableCatalogFileFailsItsHandle) {
  fs::create_directories(Cached("folder.json"));
  AsyncOperationHandle loaded = catalog.LoadContentCatalogAsync(Cached("folder.json").string());
  EXPECT_EQ(loaded.Status(), AsyncOperationStatus::Failed);
  // Comparing whole lists checks both that one error was logged and that its text equals the
  // handle's.
  EXPECT_EQ(world.Messages(LogType::Error), std::vector<std::string>{loaded.OperationException()});
}

}  // namespace
}  // namespace engine
