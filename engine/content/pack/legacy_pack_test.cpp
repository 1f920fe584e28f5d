// The content builder's bundles for the older path-based loads.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/content/asset_bundle.h"
#include "engine/content/asset_bundle_manifest.h"
#include "engine/content/assets.h"
#include "engine/content/legacy_bundle_name.h"
#include "engine/content/pack/content_builder.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace tarnwick::pack {
namespace {

namespace fs = std::filesystem;

class LegacyPackTest : public ::testing::Test {
 protected:
  LegacyPackTest() {
    source = world.Root() / "source";
    testing::WriteText(source / "Assets/Res/UI/Login/bg.txt", "login");
    testing::WriteText(source / "Assets/Res/UI/Common/frame.txt", "frame");
    testing::WriteText(source / "Assets/Res/Base/base.txt", "base");
    testing::WriteText(source / "Assets/Res/Maps/Arena.scene", R"({"roots": []})");
    testing::WriteText(source / "Assets/Scripts/Main.txt", "print('main')");
  }

  // Each call overwrites pack.json but keeps the source tree and the output folder, so one test
  // can build several times with different rules.
  engine::Expected<BuiltContent> Build(const std::string& packJson) {
    testing::WriteText(source / "pack.json", packJson);
    return BuildContent(source.string(), out.string());
  }
  fs::path Packed(const std::string& name) const {
    return out / "app" / engine::kLegacyPackedFolder / name;
  }

  testing::TestWorld world;
  fs::path source;
  // Members are initialised in the order they are declared, so `world` must stay above `out`,
  // which asks it for the root folder.
  fs::path out = world.Root() / "out";
};

TEST_F(LegacyPackTest, WritesOneBundlePerFolderAndTheRootManifest) {
  // The rules name direct dependencies only: login needs common, and common needs base. That login
  // also needs base has to be worked out by the build.
  auto built = Build(R"({"legacy": {"include": ["Assets/Res/**"], "dependencies": {
    "res_ui_login.pkg": ["res_ui_common.pkg"], "res_ui_common.pkg": ["res_base.pkg"]}}})");
  ASSERT_TRUE(built) << built.error().message;
  EXPECT_EQ(built->legacyBundles,
            (std::vector<std::string>{"res_base.pkg", "res_maps.u3d", "res_ui_common.pkg",
                                      "res_ui_login.pkg"}));
  // The catalog's bundles are written as before.
  EXPECT_TRUE(fs::exists(out / "app/aa/res.bundle"));
  // Assets/Scripts lies outside the include pattern, so no bundle may appear for it.
  EXPECT_FALSE(fs::exists(Packed("scripts.pkg")));

  auto login = engine::AssetBundle::LoadFromFile(Packed("res_ui_login.pkg").string());
  ASSERT_TRUE(login) << login.error().message;
  EXPECT_EQ((*login)->Name(), "res_ui_login.pkg");
  auto text = (*login)->LoadAsset<engine::TextAsset>("bg.txt");
  ASSERT_TRUE(text);
  EXPECT_EQ(text->Text(), "login");

  auto root = engine::AssetBundle::LoadFromFile(Packed("AssetBundles").string());
  ASSERT_TRUE(root) << root.error().message;
  auto manifest = (*root)->LoadAsset<engine::AssetBundleManifest>(engine::kLegacyManifestAssetName);
  ASSERT_TRUE(manifest);
  // Base comes first although login never names it: the walk goes from login to common to base,
  // and adds each one on the way back.
  EXPECT_EQ(manifest->GetAllDependencies("res_ui_login.pkg"),
            (std::vector<std::string>{"res_base.pkg", "res_ui_common.pkg"}));
  EXPECT_EQ(manifest->GetAllDependencies("res_ui_common.pkg"),
            (std::vector<std::string>{"res_base.pkg"}));
  // The maps bundle has no entry in the dependency rules, yet it must count among the four that
  // the manifest knows.
  EXPECT_TRUE(manifest->GetAllDependencies("res_maps.u3d").empty());
  EXPECT_EQ(manifest->GetAllAssetBundles().size(), 4u);
}

// The rules here are valid but have no "legacy" key, so even the folder for these bundles must be
// absent.
TEST_F(LegacyPackTest, WithoutLegacyRulesNothingIsWritten) {
  ASSERT_TRUE(Build(R"({"bundles": []})"));
  EXPECT_FALSE(fs::exists(out / "app" / engine::kLegacyPackedFolder));
}

// The first four cases fail while pack.json is read, the last two while the bundles are planned,
// since those need the bundle names the assets give.
TEST_F(LegacyPackTest, RefusesRulesThatCannotBeKept) {
  const struct {
    const char* what;
    const char* packJson;
    const char* error;
  } cases[] = {
      {"legacy not an object", R"({"legacy": []})", "but legacy is not an object"},
      {"a misspelt key", R"({"legacy": {"includes": []}})",
       "but legacy has the unknown key \"includes\""},
      {"a pattern that is not a text", R"({"legacy": {"include": [1]}})",
       "but legacy.include[0] is not a text"},
      {"dependencies not a list", R"({"legacy": {"include": ["Assets/Res/**"],
         "dependencies": {"res_base.pkg": "res_maps.u3d"}}})",
       "but legacy.dependencies.res_base.pkg is not a list"},
      {"an unknown dependency", R"({"legacy": {"include": ["Assets/Res/**"],
         "dependencies": {"res_base.pkg": ["../../secret.pkg"]}}})",
       "'res_base.pkg' -> '../../secret.pkg' names a bundle that no included asset goes into"},
      {"a cycle", R"({"legacy": {"include": ["Assets/Res/**"], "dependencies": {
         "res_base.pkg": ["res_maps.u3d"], "res_maps.u3d": ["res_base.pkg"]}}})",
       "lead back to it"},
  };
  for (const auto& c : cases) {
    auto built = Build(c.packJson);
    ASSERT_FALSE(built) << c.what;
    // Only a part of the message is compared, so the expected shape quoted before it can change
    // without breaking the cases.
    EXPECT_NE(built.error().message.find(c.error), std::string::npos)
        << c.what << ": " << built.error().message;
  }
  testing::WriteText(source / "Assets/AssetBundles/x.txt", "x");
  auto root = Build(R"({"legacy": {"include": ["Assets/**"]}})");
  ASSERT_FALSE(root);
  EXPECT_NE(root.error().message.find("would be the root bundle"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::pack
