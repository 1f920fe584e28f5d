// The older path-based bundles: their naming rule, the dependency manifest, lookups by file name
// and the loads that finish in a later frame.
#include <gtest/gtest.h>

#include "engine/content/asset_bundle.h"
#include "engine/content/asset_bundle_manifest.h"
#include "engine/content/assets.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/legacy_bundle_name.h"
#include "engine/core/log.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using ::testing::Bytes;

TEST(LegacyBundleName, NamesTheFolderBelowAssets) {
  const struct {
    const char* path;
    const char* bundle;
  } cases[] = {
      {"Assets/Res/UI/Login/bg.png", "res_ui_login.pkg"},
      {"Assets\\Scenes\\Battle.scene", "scenes.u3d"},
      {"Assets\\\\Maps\\\\Arena.scene", "maps.u3d"},
      {"Assets/Scenes/Battle.scene.txt", "scenes.pkg"},
      {"Foo.png", "foo.png.pkg"},
      {"Other/Dir/X.txt", "other_dir.pkg"},
      {"Game/Assets/UI/x.png", "ui.pkg"},
      {"AssetBundles", "AssetBundles"},
      {"Assets/AssetBundles/Root/x.txt", "AssetBundles_Root"},
  };
  for (const auto& c : cases) EXPECT_EQ(LegacyBundleName(c.path), c.bundle) << c.path;
}

TEST(LegacyBundleName, AssetNamesAreFileNames) {
  EXPECT_EQ(LegacyAssetName("Assets/Res/UI/Login/bg.png"), "bg.png");
  EXPECT_EQ(LegacyAssetName("Assets\\UI\\bg.png"), "bg.png");
  EXPECT_EQ(LegacyAssetName("bg.png"), "bg.png");
  EXPECT_EQ(LegacyAssetName("/bg.png"), "/bg.png");
}

TEST(LegacyBundleName, AUsableFileNameStaysInItsFolder) {
  for (const char* good : {"res_ui_login.pkg", "AssetBundles", "my folder.pkg"}) {
    EXPECT_TRUE(IsUsableBundleFileName(good)) << good;
  }
  for (const std::string& bad : std::vector<std::string>{
           "", ".", "..", "../x.pkg", "a/b.pkg", "/etc/passwd", "a\\b", std::string("a\0b", 3)}) {
    EXPECT_FALSE(IsUsableBundleFileName(bad)) << bad;
  }
}

class LegacyBundleTest : public ::testing::Test {
 protected:
  std::string Write(BundleWriter& writer, const std::string& file) {
    const auto path = (world.Root() / file).string();
    EXPECT_TRUE(writer.Write(path));
    return path;
  }

  testing::TestWorld world;
};

TEST_F(LegacyBundleTest, TheManifestListsEveryBundlesDependencies) {
  BundleWriter writer("AssetBundles");
  const auto text = AssetBundleManifest::ToJson({{"a.pkg", {"c.pkg", "b.pkg"}}, {"b.pkg", {}}});
  ASSERT_TRUE(writer.Add(kLegacyManifestAssetName, "AssetBundleManifest", Bytes(text.dump())));
  auto bundle = AssetBundle::LoadFromFile(Write(writer, "AssetBundles"));
  ASSERT_TRUE(bundle);
  auto manifest = (*bundle)->LoadAsset<AssetBundleManifest>(kLegacyManifestAssetName);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAllDependencies("a.pkg"), (std::vector<std::string>{"c.pkg", "b.pkg"}));
  EXPECT_TRUE(manifest->GetAllDependencies("unknown.pkg").empty());
  EXPECT_EQ(manifest->GetAllAssetBundles(), (std::vector<std::string>{"a.pkg", "b.pkg"}));

  for (const char* bad : {R"([])", R"({"bundles": []})", R"({"bundles": {"a": "b"}})",
                          R"({"bundles": {"a": [1]}})"}) {
    EXPECT_FALSE(AssetBundleManifest::FromJson("m", Json::parse(bad))) << bad;
  }
}

TEST_F(LegacyBundleTest, AnAssetIsFoundByItsFileNameWhenThatNameIsItsAlone) {
  BundleWriter writer("ui");
  ASSERT_TRUE(writer.Add("Assets/UI/bg.png.txt", "TextAsset", Bytes("bg")));
  ASSERT_TRUE(writer.Add("Assets/UI/A/same.txt", "TextAsset", Bytes("a")));
  ASSERT_TRUE(writer.Add("Assets/UI/B/same.txt", "TextAsset", Bytes("b")));
  auto bundle = AssetBundle::LoadFromFile(Write(writer, "ui.bundle"));
  ASSERT_TRUE(bundle);
  auto bg = (*bundle)->LoadAsset<TextAsset>("bg.png.txt");
  ASSERT_TRUE(bg);
  EXPECT_EQ(bg->Text(), "bg");
  EXPECT_FALSE((*bundle)->Contains("same.txt"));
  EXPECT_TRUE((*bundle)->Contains("Assets/UI/A/same.txt"));
}

TEST_F(LegacyBundleTest, AsynchronousLoadsFinishInALaterFrame) {
  BundleWriter writer("ui");
  ASSERT_TRUE(writer.Add("Assets/UI/hello.txt", "TextAsset", Bytes("hello")));
  const std::string path = Write(writer, "ui.pkg");

  auto request = AssetBundle::LoadFromFileAsync(path);
  auto missing = AssetBundle::LoadFromFileAsync((world.Root() / "none.pkg").string());
  EXPECT_FALSE(request.IsDone());
  EXPECT_EQ(request.Progress(), 0.0f);
  world.Step();
  ASSERT_TRUE(request.IsDone());
  EXPECT_EQ(request.Progress(), 1.0f);
  ASSERT_TRUE(request.Result());
  EXPECT_TRUE(missing.IsDone());
  EXPECT_FALSE(missing.Result());
  EXPECT_FALSE(world.Messages(LogType::Error).empty());

  auto asset = request.Result()->LoadAssetAsync("hello.txt");
  EXPECT_FALSE(asset.IsDone());
  world.Step();
  ASSERT_TRUE(asset.IsDone());
  auto text = std::dynamic_pointer_cast<TextAsset>(asset.Result());
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "hello");
}

}  // namespace
}  // namespace engine
