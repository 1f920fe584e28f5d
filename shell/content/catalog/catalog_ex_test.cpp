/*
 * Checks the choice of a bundle's source, loads of unknown keys, and the edge cases of the
 * synchronous locations and bundle provider. The fixture sets up one bundle, "ui", that is known
 * both to the built-in map and to the downloader's record, under different CRCs. The CRC a test
 * asks for therefore decides which source should win. Nothing is downloaded: the tests compare
 * paths, hashes and log lines.
 */
#include "shell/content/catalog/catalog_ex.h"

#include <gtest/gtest.h>

#include "engine/content/assets.h"
#include "engine/content/catalog_data.h"
#include "shell/content/catalog/sync_bundle_provider.h"
#include "shell/content/catalog/sync_resource_location.h"
#include "shell/content/downloader.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace Common::Extend {
namespace {

using engine::AssetBundleRequestOptions;
using engine::ContentCatalog;
using engine::ResourceLocation;
using Game::GameDefine;

// Serves as the hash in both the primary keys and the bundle data, so that the plain name of each
// test bundle can be recovered from its key.
const std::string kHash(32, 'a');

// The primary key carries the hash, as in "ui_" + kHash + ".bundle", while the internal id does
// not. TransformFunc works from the key, so the expected names below come from stripping it.
std::shared_ptr<ResourceLocation> Bundle(const std::string& name, std::uint32_t crc) {
  return std::make_shared<ResourceLocation>(
      name + "_" + kHash + ".bundle", "{Engine.RuntimePath}/" + name + ".bundle",
      ContentCatalog::kBundleProvider, "IAssetBundleResource", std::vector<engine::LocationPtr>{},
      AssetBundleRequestOptions{kHash, crc, name, 10, false});
}

// For "ui", CRC 7 matches the packed copy, 8 the downloader's record, and 9 neither, which leaves
// the server address. The world is a member and so exists before the constructor body, which
// writes into its folders.
class TransformFuncTest : public ::testing::Test {
 protected:
  TransformFuncTest() {
    engine::ResourceLocationMap packed("packed");
    packed.Add(Bundle("ui", 7)->PrimaryKey(), Bundle("ui", 7));
    Common::Utils::ResManager::Instance().GetAssetBundleMap(
        engine::ContentCatalogData::Write(packed));
    // The downloader's record holds version kHash of ui.bundle with CRC 8.
    engine::Json entry{
        {"m_Key", "ui.bundle"},    {"m_Path", Common::Utils::Downloader::CachedDir()},
        {"m_CachedHash", {kHash}}, {"m_Hash", kHash},
        {"m_CachedCrc", {8}},      {"m_Crc", 8},
        {"m_IsDone", true}};
    // The record has to name the same key, hash and CRC that TransformFunc will ask about, or the
    // downloader's file would not be chosen.
    testing::WriteText(Common::Utils::Downloader::CachedFile(),
                       engine::Json{{"keys", {"ui.bundle"}}, {"values", {entry}}}.dump());
  }

  std::string Runtime() { return world->Service<ContentCatalog>().RuntimePath(); }

  testing::TestWorld world;
};

TEST_F(TransformFuncTest, ChoosesThePackedCopyTheContentServerOrTheDownloadersFile) {
  const std::string cdn = "http://cdn.test/res";
  auto plain = std::make_shared<ResourceLocation>(
      "Assets/A.txt", "Assets/A.txt", ContentCatalog::kBundledAssetProvider, "TextAsset");
  struct Case {
    const char* name;
    std::string cdn;
    engine::LocationPtr location;
    bool recorded;
    std::string expected;
  };
  // With no server, "ui" is served from the packed copy although its CRC 8 differs from the packed
  // 7. The unlisted "map" is then left with an empty server address, hence "/map.bundle". The last
  // name is refused before any source is looked at, although its CRC is 7.
  const std::vector<Case> cases = {
      {"same CRC", cdn, Bundle("ui", 7), false, Runtime() + "/ui.bundle"},
      {"other CRC", cdn, Bundle("ui", 9), false, cdn + "/ui.bundle"},
      {"recorded with hash and CRC", cdn, Bundle("ui", 8), true, ""},
      {"no content server", "", Bundle("ui", 8), false, Runtime() + "/ui.bundle"},
      {"not packed, no content server", "", Bundle("map", 8), false, "/map.bundle"},
      {"not a bundle", cdn, plain, false, "Assets/A.txt"},
      {"a name that leaves its folder", cdn, Bundle("../ui", 7), false, ""},
  };
  for (const Case& c : cases) {
    GameDefine::SetASSETS_CDN_URL(c.cdn);
    std::string expected = c.expected;
    // This path depends on the world's own folder, so it is built here and the table's empty text
    // is replaced.
    if (c.recorded) {
      expected = world->GetPaths().persistentDataPath + "/ContentCache/ui/" + kHash + ".bundle";
    }
    EXPECT_EQ(CatalogEx::TransformFunc(*c.location), expected) << c.name;
  }
  EXPECT_TRUE(
      world.Logged(engine::LogType::Error,
                   "The bundle name ../ui.bundle would leave its folder; it is not loaded"));
}

// Both calls stop when no locator knows the key, before a handle exists, so there is nothing to
// pass to the callback.
TEST_F(TransformFuncTest, AnUnknownKeyLoadsNothingAndTracksNothing) {
  bool tracked = false;
  auto track = [&](const engine::AsyncOperationHandle&, const std::string&) { tracked = true; };
  EXPECT_EQ(CatalogEx::LoadAsset<engine::TextAsset>("Assets/None.txt", track), nullptr);
  EXPECT_FALSE(CatalogEx::Instantiate("Assets/None.prefab", nullptr, false, track));
  EXPECT_FALSE(tracked);
}

TEST(SyncResourceLocation, NamesTheFirstEmptyTextAndACopyHashesLikeItsLocation) {
  struct Case {
    std::string primaryKey, internalId, providerId, named;
  };
  // Each row fills one more text than the row before, so the first empty one moves along and the
  // error must name exactly that one.
  for (const Case& c : std::vector<Case>{
           {"", "", "", "primaryKey"}, {"k", "", "", "internalId"}, {"k", "i", "", "providerId"}}) {
    try {
      SyncResourceLocation(c.primaryKey, c.internalId, c.providerId, std::nullopt, 0, "", {});
      // Reached only when the constructor did not throw.
      ADD_FAILURE() << c.named;
    } catch (const std::invalid_argument& error) {
      EXPECT_NE(std::string(error.what()).find(c.named), std::string::npos) << error.what();
    }
  }
  SyncResourceLocation made("k", "i", "p", std::nullopt, 5, "", {});
  // An empty type was passed above, so this is the default.
  EXPECT_EQ(made.ResourceType(), "Object");
  EXPECT_NE(made.Hash("TextAsset"), made.Hash("Sprite"));
  auto raw = Bundle("ui", 7);
  SyncResourceLocation copy(raw, SyncBundleProvider::kProviderId, {});
  // The copy has another provider id than its source, yet must give the same hash; the CRC checked
  // below shows that the bundle data is carried over too.
  EXPECT_EQ(copy.Hash("Object"), raw->Hash("Object"));
  EXPECT_EQ(copy.ProviderId(), SyncBundleProvider::kProviderId);
  EXPECT_EQ(copy.Data()->crc, 7u);
}

TEST(SyncBundleProvider, ReleasingNoAssetWarnsAndAResourceWithoutABundleUnloadsNothing) {
  testing::TestWorld world;
  SyncBundleProvider provider;
  auto location = Bundle("ui", 7);
  provider.Release(*location, std::any());
  EXPECT_TRUE(world.Logged(engine::LogType::Warning,
                           "Releasing null asset bundle from location {Engine.RuntimePath}/"
                           "ui.bundle.  This is an indication that the bundle failed to load."));
  // The pointer is held as the interface type on purpose: Release looks in the std::any for
  // exactly that type and would ignore a pointer to the derived class.
  std::shared_ptr<engine::IAssetBundleResource> empty =
      std::make_shared<SyncBundleProvider::SyncAssetBundleResource>();
  provider.Release(*location, empty);
  EXPECT_EQ(empty->GetAssetBundle(), nullptr);
  // The one warning comes from the empty std::any; the resource without a bundle adds none.
  EXPECT_EQ(world.Messages(engine::LogType::Warning).size(), 1u);
}

}  // namespace
}  // namespace Common::Extend
