/*
 * Checks prefab and scene entries end to end: each test writes a bundle file in a test world's
 * directory, loads it back and loads assets by name. The prefab tests watch the root count of the
 * template scene, or a Ref taken before the asset goes, which must read null once the template is
 * destroyed. The scene test instead shows that loading leaves the active scene empty until
 * ReadScene runs.
 */
#include "engine/content/prefab_asset.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/content/asset_bundle.h"
#include "engine/content/asset_loaders.h"
#include "engine/content/bundle_writer.h"
#include "engine/content/prefab_format.h"
#include "testing/expected.h"
#include "testing/test_world.h"

namespace engine {
namespace {

// Null covers both a failed load and an asset of another type, so tests assert the result before
// using it.
template <class T>
std::shared_ptr<T> LoadFrom(AssetBundle& bundle, const std::string& name) {
  return std::dynamic_pointer_cast<T>(bundle.LoadAsset(name));
}

class PrefabAssetTest : public ::testing::Test {
 protected:
  PrefabAssetTest() { RegisterPrefabLoaders(world->Service<AssetLoaders>()); }

  struct Entry {
    std::string name;
    std::string type;
    std::string text;
  };
  // Writes to one fixed path, so a second call within a test would target the same file.
  std::shared_ptr<AssetBundle> Bundle(const std::vector<Entry>& entries) {
    BundleWriter writer("units");
    for (const Entry& entry : entries) {
      EXPECT_TRUE(writer.Add(entry.name, entry.type, {entry.text.begin(), entry.text.end()}));
    }
    const std::string path = (world.Root() / "units.bundle").string();
    Status written = writer.Write(path);
    EXPECT_TRUE(written) << written.error().message;
    return testing::Held(AssetBundle::LoadFromFile(path));
  }
  // Counts root objects only: the two-object unit below adds one.
  size_t Templates() { return world->GetScenes().TemplateScene().RootCount(); }

  testing::TestWorld world;
};

const char* kUnit = R"({"name": "Unit", "children": [{"name": "Turret"}]})";

TEST_F(PrefabAssetTest, APrefabEntryLoadsAsATemplateThatDestroyingTheAssetDestroys) {
  auto bundle = Bundle({{"Prefabs/Unit.prefab", "PrefabAsset", kUnit}});
  auto prefab = LoadFrom<PrefabAsset>(*bundle, "Prefabs/Unit.prefab");
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->Name(), "Prefabs/Unit.prefab");
  ASSERT_TRUE(prefab->Root());
  EXPECT_EQ(&prefab->Root()->GetScene(), &world->GetScenes().TemplateScene());
  // Copied before the unload so the last check can show that a copy outlives its template.
  auto copy = SceneObject::Instantiate(*prefab->Root());
  EXPECT_TRUE(copy->GetTransform().Find("Turret"));

  Ref<SceneObject> root = prefab->Root();
  bundle->Unload(true);
  EXPECT_TRUE(prefab->IsDestroyed());
  EXPECT_TRUE(root == nullptr);
  EXPECT_EQ(Templates(), 0u);
  EXPECT_TRUE(copy);
}

TEST_F(PrefabAssetTest, TheTemplateGoesWithTheAssetsLastHolder) {
  auto bundle = Bundle({{"Unit.prefab", "PrefabAsset", kUnit}});
  auto prefab = LoadFrom<PrefabAsset>(*bundle, "Unit.prefab");
  ASSERT_TRUE(prefab);
  Ref<SceneObject> root = prefab->Root();
  // Unload(false) leaves the asset alive, so prefab becomes its last holder and reset() runs the
  // destructor.
  bundle->Unload(false);
  EXPECT_TRUE(root);
  prefab.reset();
  EXPECT_TRUE(root == nullptr);
  EXPECT_EQ(Templates(), 0u);
}

TEST_F(PrefabAssetTest, AFaultyPrefabEntryFailsWithTheReason) {
  // The first entry has no name, so its error starts from the default object name. Its object
  // already exists when the component is refused, which makes the zero template count a check of
  // the cleanup; the second entry fails in the parser before any object is made.
  auto bundle = Bundle({{"Broken.prefab", "PrefabAsset", R"({"components": [{"type": "Nope"}]})"},
                        {"Garbled.prefab", "PrefabAsset", "{\"name\": "}});
  EXPECT_FALSE(bundle->LoadAsset("Broken.prefab"));
  EXPECT_FALSE(bundle->LoadAsset("Garbled.prefab"));
  const auto errors = world.Messages(LogType::Error);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_TRUE(errors[0].ends_with("New Game Object, component 0 'Nope': unknown component type"))
      << errors[0];
  EXPECT_TRUE(errors[1].ends_with("the bytes are not valid JSON")) << errors[1];
  EXPECT_EQ(Templates(), 0u);
}

TEST_F(PrefabAssetTest, ASceneEntryKeepsItsJsonForTheSceneLoad) {
  const std::string scene = R"({"roots": [{"name": "Camera"}, )" + std::string(kUnit) + "]}";
  auto bundle =
      Bundle({{"Main.scene", "SceneAsset", scene}, {"Garbled.scene", "SceneAsset", "roots"}});
  auto asset = LoadFrom<SceneAsset>(*bundle, "Main.scene");
  ASSERT_TRUE(asset);
  EXPECT_EQ(asset->Data(), Json::parse(scene));
  EXPECT_EQ(world->GetScenes().ActiveScene().RootCount(), 0u);

  Status read = PrefabFormat::ReadScene(asset->Data());
  ASSERT_TRUE(read) << read.error().message;
  EXPECT_TRUE(SceneObject::Find("Camera"));
  EXPECT_TRUE(SceneObject::Find("Unit/Turret"));
  // The entry's text is the bare word roots, without the quotes JSON needs, so parsing refuses it.
  EXPECT_FALSE(bundle->LoadAsset("Garbled.scene"));
}

TEST(PrefabAsset, ABundleFreedAtTheEndOfAFrameTakesItsTemplatesWithIt) {
  testing::TestWorld world;
  RegisterPrefabLoaders(world->Service<AssetLoaders>());
  BundleWriter writer("units");
  std::string unit = R"({"name": "Unit"})";
  EXPECT_TRUE(writer.Add("Unit.prefab", "PrefabAsset", {unit.begin(), unit.end()}));
  std::string path = (world.Root() / "units.bundle").string();
  ASSERT_TRUE(writer.Write(path));
  auto bundle = testing::Held(AssetBundle::LoadFromFile(path));
  ASSERT_TRUE(bundle);
  // The returned pointer is dropped at once, so the root counted next is kept alive by the bundle.
  ASSERT_TRUE(bundle->LoadAsset<PrefabAsset>("Unit.prefab"));
  EXPECT_EQ(world->GetScenes().TemplateScene().RootCount(), 1u);
  // The bundle's memory outlives the call and goes with the frame; freeing it destroys the
  // template at once, while the World frees what it buried.
  world->DestroyImmediate(*bundle);
  bundle.reset();
  world.Step(2);
  EXPECT_EQ(world->GetScenes().TemplateScene().RootCount(), 0u);
}

}  // namespace
}  // namespace engine
