#include "engine/content/pack/content_builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/content/assets.h"
#include "engine/content/content_catalog.h"
#include "engine/content/pack/pack_rules.h"
#include "engine/core/json.h"
#include "engine/core/scene_object.h"
#include "engine/web/web_request.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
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
    auto built = BuildContent(source.string(), out.string());
    ASSERT_TRUE(built) << built.error().message;
    world->GetPaths().streamingAssetsPath = (out / "app").string();
  }

  testing::TestWorld world;
  fs::path source;
};

TEST_F(ContentBuilderTest, WritesThePackedAndServerTreesDeterministically) {
  fs::path first = world.Root() / "first";
  fs::path second = world.Root() / "second";
  auto built = BuildContent(source.string(), first.string());
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->bundles, (std::vector<std::string>{"configs", "scripts", "ui"}));
  ASSERT_TRUE(BuildContent(source.string(), second.string()));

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

TEST_F(ContentBuilderTest, TheServerVersionTextGoesOnlyToTheContentServer) {
  const fs::path out = world.Root() / "out";
  ASSERT_TRUE(BuildContent(source.string(), out.string()));
  EXPECT_FALSE(fs::exists(out / "cdn/version.txt"));

  testing::WriteText(source / "server-version.txt", "VersionInfo = { min_ver = \"1.0.0\" }");
  ASSERT_TRUE(BuildContent(source.string(), out.string()));
  EXPECT_EQ(testing::ReadText(out / "cdn/version.txt"), "VersionInfo = { min_ver = \"1.0.0\" }");
  EXPECT_EQ(testing::ReadText(out / "app/aa/version.txt"), "return { channel = \"Default\" }");
  EXPECT_FALSE(fs::exists(out / "app/server-version.txt"));
  EXPECT_FALSE(fs::exists(out / "app/version.txt"));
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
  auto built = BuildContent(source.string(), (world.Root() / "out").string());
  ASSERT_FALSE(built);
  EXPECT_NE(built.error().message.find("unsafe bundle name"), std::string::npos);
  EXPECT_FALSE(fs::exists(world.Root() / "escape.bundle"));

  EXPECT_FALSE(BuildContent((world.Root() / "nowhere").string(), (world.Root() / "o").string()));
}

TEST_F(ContentBuilderTest, PackRulesChooseBundlesByGlob) {
  testing::WriteText(source / "pack.json",
                     R"({"bundles": [{"name": "battle", "include": ["Assets/Scripts/Game/**"]},
                        {"name": "main", "include": ["Assets/*/Main.txt", "Assets/UI/*"]}]})");
  auto built = BuildContent(source.string(), (world.Root() / "out").string());
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->bundles, (std::vector<std::string>{"battle", "configs", "main"}));
}

// An output folder whose emptying would reach the source is refused before anything is touched.
TEST_F(ContentBuilderTest, RefusesAnOutputFolderThatIsHoldsOrLiesInsideTheSource) {
  const fs::path nested = world.Root() / "z/app";
  testing::WriteText(nested / "Assets/Scripts/Main.txt", "print('main')");
  testing::WriteText(nested / "cdn/keep.txt", "mine");
  const std::pair<fs::path, fs::path> cases[] = {
      {nested, world.Root() / "z"},     // OUT holds SRC: OUT/app is SRC
      {nested, nested},                 // OUT is SRC
      {nested, nested / "Assets/out"},  // OUT inside SRC
      {nested, world.Root() / "z/./app/../../z"},
  };
  for (const auto& [src, out] : cases) {
    auto built = BuildContent(src.string(), out.string());
    ASSERT_FALSE(built) << out;
    EXPECT_NE(built.error().message.find("source folder"), std::string::npos)
        << built.error().message;
    EXPECT_EQ(testing::ReadText(nested / "Assets/Scripts/Main.txt"), "print('main')") << out;
    EXPECT_EQ(testing::ReadText(nested / "cdn/keep.txt"), "mine") << out;
    EXPECT_FALSE(fs::exists(nested / "Assets/out")) << out;
  }
}

// Names that reach the file system or an address are checked before anything is written.
TEST_F(ContentBuilderTest, RefusesSourcesItCannotPackFaithfully) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> prepare;
    std::string error;
  };
  const fs::path outside = world.Root() / "outside.txt";
  testing::WriteText(outside, "secret");
  const Case cases[] = {
      {"a link to a file outside",
       [&](const fs::path& src) { fs::create_symlink(outside, src / "Assets/UI/Secret.txt"); },
       "the link Assets/UI/Secret.txt leads to " + outside.string()},
      {"a linked Assets folder outside",
       [&](const fs::path& src) {
         fs::rename(src / "Assets", world.Root() / "elsewhere");
         fs::create_directory_symlink(world.Root() / "elsewhere", src / "Assets");
       },
       "the folder Assets leads outside the source folder"},
      {"a top-level link outside",
       [&](const fs::path& src) { fs::create_symlink(outside, src / "notes.txt"); },
       "the link notes.txt leads to"},
      {"bundles differing in case",
       [](const fs::path& src) {
         testing::WriteText(src / "pack.json", R"({"bundles": [
           {"name": "UI", "include": ["Assets/UI/**"]}, {"name": "ui", "include": ["Assets/**"]}]})");
       },
       "the bundle names 'ui' and 'UI' differ only in letter case"},
      {"a name that is not UTF-8",
       [](const fs::path& src) { testing::WriteText(src / "Assets/UI/caf\xE9.txt", "x"); },
       "the file name Assets/UI/caf\\xE9.txt is not UTF-8"},
      {"pack.json not JSON",
       [](const fs::path& src) { testing::WriteText(src / "pack.json", "{"); },
       "pack.json is not JSON"},
      {"pack.json a list", [](const fs::path& src) { testing::WriteText(src / "pack.json", "[]"); },
       std::string("pack.json must look like ") + kPackRulesShape + ", but it is not an object"},
      {"bundles not a list",
       [](const fs::path& src) { testing::WriteText(src / "pack.json", R"({"bundles": {}})"); },
       "but bundles is not a list"},
      {"a bundle without a name",
       [](const fs::path& src) {
         testing::WriteText(src / "pack.json", R"({"bundles": [{"include": []}]})");
       },
       "but bundles[0].name is missing or not a text"},
      {"a pattern that is not a text",
       [](const fs::path& src) {
         testing::WriteText(src / "pack.json",
                            R"({"bundles": [{"name": "a", "include": ["Assets/**", 3]}]})");
       },
       "but bundles[0].include[1] is not a text"},
      {"a misspelt key",
       [](const fs::path& src) {
         testing::WriteText(src / "pack.json", R"({"bundles": [{"name": "a", "inclde": []}]})");
       },
       "but bundles[0] has the unknown key \"inclde\""},
      {"a bundle name with a space",
       [](const fs::path& src) {
         testing::WriteText(src / "pack.json", R"({"bundles": [{"name": "my ui"}]})");
       },
       "unsafe bundle name 'my ui'"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const fs::path src = world.Root() / ("case" + std::to_string(index));
    const fs::path out = world.Root() / ("out" + std::to_string(index++));
    fs::copy(source, src, fs::copy_options::recursive);
    testing::WriteText(out / "app/earlier.txt", "kept");
    c.prepare(src);
    auto built = BuildContent(src.string(), out.string());
    ASSERT_FALSE(built) << c.what;
    EXPECT_NE(built.error().message.find(c.error), std::string::npos)
        << c.what << ": " << built.error().message;
    EXPECT_TRUE(fs::exists(out / "app/earlier.txt")) << c.what;
  }
}

TEST_F(ContentBuilderTest, SkipsDanglingAndFolderLinksWithAWarning) {
  fs::create_symlink(world.Root() / "gone.txt", source / "Assets/UI/Gone.txt");
  fs::create_directory_symlink(source / "Assets/Scripts", source / "Assets/UI/Scripts");
  auto built = BuildContent(source.string(), (world.Root() / "out").string());
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(
      built->warnings,
      (std::vector<std::string>{
          "skipped the dangling link Assets/UI/Gone.txt",
          "skipped the linked folder Assets/UI/Scripts (links to folders are not followed)"}));
  EXPECT_EQ(built->assetCount, 4u);
}

TEST_F(ContentBuilderTest, ALinkToAFileInsideTheSourceIsPackedAsAFile) {
  fs::create_symlink(source / "Assets/Scripts/Main.txt", source / "Assets/UI/Main.txt");
  BuildAndUse(world.Root() / "out");
  engine::ContentCatalog& catalog = world->Service<engine::ContentCatalog>();
  ASSERT_TRUE(catalog.InitializeAsync().IsDone());
  engine::AsyncOperationHandle handle = catalog.LoadAssetAsync("Assets/UI/Main.txt");
  world.Step();
  auto text = handle.ResultAs<engine::TextAsset>();
  ASSERT_TRUE(text) << handle.OperationException();
  EXPECT_EQ(std::string(text->Text()), "print('main')");
}

// Folder names become bundle names and so parts of the content server's addresses.
TEST_F(ContentBuilderTest, EveryAddressTheServerCatalogWritesCanBeFetched) {
  testing::WriteText(source / "Assets/My Folder/a.txt", "a");
  testing::WriteText(source / "Assets/Caf\xC3\xA9 #1/b.txt", "b");
  testing::WriteText(source / "Assets/.hidden/c.txt", "c");
  const fs::path out = world.Root() / "out";
  auto built = BuildContent(source.string(), out.string());
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->bundles, (std::vector<std::string>{"_hidden", "caf___1", "configs", "my_folder",
                                                      "scripts", "ui"}));

  testing::LocalHttpServer server;
  for (const auto& entry : fs::directory_iterator(out / "cdn")) {
    server.ServeText("/" + entry.path().filename().string(), testing::ReadText(entry.path()));
  }
  const std::string placeholder = "{Game.GameDefine.ASSETS_CDN_URL}";
  std::vector<std::string> addresses;
  auto collect = [&](const engine::Json& locations) {
    for (const engine::Json& location : locations) {
      const std::string id = location.at("internalId").get<std::string>();
      if (id.rfind(placeholder, 0) == 0) {
        addresses.push_back(server.Url(id.substr(placeholder.size())));
      }
    }
  };
  collect(engine::Json::parse(testing::ReadText(out / "cdn/catalog_1000.json")).at("locations"));
  collect(
      engine::Json::parse(testing::ReadText(out / "app/aa/settings.json")).at("catalogLocations"));
  ASSERT_EQ(addresses.size(), built->bundles.size() + 1);
  for (const std::string& address : addresses) {
    auto request = engine::WebRequest::Get(address);
    request->Send();
    ASSERT_TRUE(world.StepUntil([&] { return request->IsDone(); })) << address;
    EXPECT_EQ(request->ResponseCode(), 200) << address << ": " << request->Error();
  }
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
           {"Assets/?", "Assets//", false},
           {"Assets/***", "Assets/a/b", true},
           {"Assets/**/**/*.png", "Assets/a.png", true},
           // Trying every split of the name for every star would take longer than the universe.
           {"Assets/*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*a*b",
            "Assets/"
            "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
            false},
       }) {
    EXPECT_EQ(MatchesGlob(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
}

}  // namespace
}  // namespace tarnwick::pack
