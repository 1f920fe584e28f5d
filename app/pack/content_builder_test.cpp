#include "app/pack/content_builder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/core/scene_object.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace tarnwick::pack {
namespace {

namespace fs = std::filesystem;

const char* kPanelPrefab = R"({"name": "Panel", "tag": "Untagged", "layer": 0, "active": true,
  "id": 1, "components": [{"type": "Transform", "id": 2, "fields": {"localPosition": [1, 2, 3]}}],
  "children": []})";

class ContentBuilderTest : public ::testing::Test {
 protected:
  ContentBuilderTest() {
    source = world.Root() / "source";
    testing::WriteText(source / "Assets/Scripts/Main.txt", "print('main')");
    testing::WriteText(source / "Assets/Scripts/Game/Battle.txt", "print('battle')");
    testing::WriteText(source / "Assets/UI/Panel.prefab", kPanelPrefab);
    testing::WriteText(source / "Resources/Prefabs/UICanvas.prefab", kPanelPrefab);
    testing::WriteText(source / "version.txt", "return { channel = \"Default\" }");
  }

  // Builds into OUT and points the world's packed-files folder at OUT/app.
  void BuildAndUse(const fs::path& out) {
    BuildResult result = BuildContent(source.string(), out.string());
    ASSERT_TRUE(result.ok) << result.error;
    world->GetPaths().streamingAssetsPath = (out / "app").string();
  }

  testing::TestWorld world;
  fs::path source;
};

TEST_F(ContentBuilderTest, WritesThePackedAndServerTreesDeterministically) {
  fs::path first = world.Root() / "first";
  fs::path second = world.Root() / "second";
  BuildResult result = BuildContent(source.string(), first.string());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.bundles, (std::vector<std::string>{"configs", "scripts", "ui"}));
  ASSERT_TRUE(BuildContent(source.string(), second.string()).ok);

  for (const char* file :
       {"app/aa/catalog.json", "app/aa/catalog.hash", "app/aa/settings.json",
        "app/aa/scripts.bundle", "app/aa/ui.bundle", "app/aa/configs.bundle",
        "app/Resources/Prefabs/UICanvas.prefab", "app/aa/version.txt", "cdn/catalog_1000.json",
        "cdn/catalog_1000.hash", "cdn/scripts.bundle"}) {
    ASSERT_TRUE(fs::exists(first / file)) << file;
    EXPECT_EQ(testing::ReadText(first / file), testing::ReadText(second / file)) << file;
  }
  EXPECT_EQ(testing::ReadText(first / "app/aa/catalog.hash"),
            Md5Hex(testing::ReadText(first / "app/aa/catalog.json")));
  EXPECT_EQ(testing::ReadText(first / "app/aa/catalog.hash").size(), 32u);
  EXPECT_NE(testing::ReadText(first / "cdn/catalog_1000.json")
                .find("{Game.GameDefine.ASSETS_CDN_URL}/ui.bundle"),
            std::string::npos);
}

TEST_F(ContentBuilderTest, APackedCatalogLoadsTextsAndPrefabsInLaterFrames) {
  BuildAndUse(world.Root() / "out");
  engine::ContentCatalog& catalog = world->Service<engine::ContentCatalog>();
  engine::AsyncOperationHandle init = catalog.InitializeAsync();
  ASSERT_EQ(init.Status(), engine::AsyncOperationStatus::Succeeded) << init.OperationException();

  std::string text;
  catalog.LoadAssetAsync("Assets/Scripts/Game/Battle.txt", "TextAsset")
      .Completed([&](engine::AsyncOperationHandle done) {
        text = std::string(done.ResultAs<engine::TextAsset>()->Text());
      });
  std::string scripts;
  catalog.LoadAssetAsync("Assets/Configs/LuaMapFile.txt")
      .Completed([&](engine::AsyncOperationHandle done) {
        scripts = std::string(done.ResultAs<engine::TextAsset>()->Text());
      });
  engine::AsyncOperationHandle panel = catalog.InstantiateAsync("Assets/UI/Panel.prefab");
  EXPECT_TRUE(text.empty());
  world.Step();
  EXPECT_EQ(text, "print('battle')");
  EXPECT_EQ(scripts, R"({"target":["Assets/Scripts/Game/Battle.txt","Assets/Scripts/Main.txt"]})");
  auto instance = panel.ResultAs<engine::SceneObject>();
  ASSERT_TRUE(instance) << panel.OperationException();
  EXPECT_EQ(instance->GetTransform().LocalPosition(), engine::Vector3(1, 2, 3));

  EXPECT_EQ(catalog.LoadAssetAsync("Assets/Nothing.txt").Status(),
            engine::AsyncOperationStatus::Failed);
}

TEST_F(ContentBuilderTest, ABundleWhoseCrcDoesNotMatchFailsItsLoads) {
  fs::path out = world.Root() / "out";
  BuildAndUse(out);
  // Same size, other bytes: the CRC recorded in the catalog no longer matches.
  std::string bytes = testing::ReadText(out / "app/aa/scripts.bundle");
  bytes[bytes.size() / 2] ^= 0x5a;
  testing::WriteText(out / "app/aa/scripts.bundle", bytes);

  engine::ContentCatalog& catalog = world->Service<engine::ContentCatalog>();
  ASSERT_TRUE(catalog.InitializeAsync().IsDone());
  engine::AsyncOperationHandle handle = catalog.LoadAssetAsync("Assets/Scripts/Main.txt");
  EXPECT_EQ(handle.Status(), engine::AsyncOperationStatus::Failed);
  EXPECT_NE(handle.OperationException().find("scripts.bundle"), std::string::npos);
}

TEST_F(ContentBuilderTest, RefusesUnsafeBundleNamesAndMissingSources) {
  testing::WriteText(source / "pack.json",
                     R"({"bundles": [{"name": "../escape", "include": ["Assets/**"]}]})");
  BuildResult result = BuildContent(source.string(), (world.Root() / "out").string());
  EXPECT_FALSE(result.ok);
  EXPECT_NE(result.error.find("unsafe bundle name"), std::string::npos);
  EXPECT_FALSE(fs::exists(world.Root() / "escape.bundle"));

  EXPECT_FALSE(BuildContent((world.Root() / "nowhere").string(), (world.Root() / "o").string()).ok);
}

TEST_F(ContentBuilderTest, PackRulesChooseBundlesByGlob) {
  testing::WriteText(source / "pack.json",
                     R"({"bundles": [{"name": "battle", "include": ["Assets/Scripts/Game/**"]},
                        {"name": "main", "include": ["Assets/*/Main.txt", "Assets/UI/*"]}]})");
  BuildResult result = BuildContent(source.string(), (world.Root() / "out").string());
  ASSERT_TRUE(result.ok) << result.error;
  EXPECT_EQ(result.bundles, (std::vector<std::string>{"battle", "configs", "main"}));
}

TEST(Glob, MatchesFoldersOnlyWithDoubleStars) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  for (const Case& c : std::vector<Case>{
           {"Assets/**", "Assets/a/b/c.txt", true},
           {"Assets/*", "Assets/a.txt", true},
           {"Assets/*", "Assets/a/b.txt", false},
           {"Assets/**/*.png", "Assets/UI/Icons/a.png", true},
           {"Assets/**/*.png", "Assets/a.png", true},
           {"Assets/?.txt", "Assets/a.txt", true},
           {"Assets/?.txt", "Assets/ab.txt", false},
           {"*.txt", "Assets/a.txt", false},
       }) {
    EXPECT_EQ(MatchesGlob(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
}

TEST(PackCommand, BuildsFromTheCommandLine) {
  testing::TestWorld world;
  fs::path source = world.Root() / "src";
  testing::WriteText(source / "Assets/Scripts/Main.txt", "x");
  std::string command = std::string(TARNWICK_PACK_PATH) + " " + source.string() + " " +
                        (world.Root() / "out").string() + " > /dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0);
  EXPECT_TRUE(fs::exists(world.Root() / "out/app/aa/catalog.json"));
  EXPECT_NE(std::system((std::string(TARNWICK_PACK_PATH) + " 2> /dev/null").c_str()), 0);
}

}  // namespace
}  // namespace tarnwick::pack
