// The whole content road: pack a source, initialise the catalog from the packed folder, ask the
// resource manager for assets, pump, receive them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/content/assets.h"
#include "engine/core/scene_object.h"
#include "shell/content/res_manager.h"
#include "testing/files.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

namespace fs = std::filesystem;

// Follows one text asset and two instances of one prefab from request to unload, checking after
// each stage what has arrived or been let go.
TEST(ContentRoad, PackedContentReachesResManagerCallbacksThroughThePump) {
  testing::TestWorld world;
  fs::path source = world.Root() / "source";
  testing::WriteText(source / "Assets/Scripts/Main.txt", "return 'main'");
  testing::WriteText(
      source / "Assets/UI/Panel.prefab",
      R"({"name": "Panel", "components": [{"type": "Transform", "id": 1, "fields": {}}]})");
  // Stops the test here if packing fails, as the requests below would have no content to find.
  ASSERT_TRUE(testing::PackSourceAsApplication(world));

  ResManager& resources = ResManager::Instance();
  std::string script;
  std::vector<engine::Ref<engine::Object>> copies;
  resources.LuaAPI_ALoadSync("Assets/Scripts/Main.txt", Referrer("host"),
                             [&](const engine::AsyncOperationHandle& handle) {
                               script = std::string(handle.ResultAs<engine::TextAsset>()->Text());
                             });
  // Asks twice for the same prefab, to show further down that each request receives an object of
  // its own.
  for (int i = 0; i < 2; ++i) {
    resources.AInstantiateObjectAsync(
        "Assets/UI/Panel.prefab",
        [&](engine::Ref<engine::Object> copy) { copies.push_back(copy); });
  }
  // A frame alone must not deliver anything: the requests wait for OnUpdate, and the frame after
  // it brings the results.
  world.Step();
  EXPECT_TRUE(script.empty());  // nothing starts before the pump
  resources.OnUpdate();
  world.Step();
  EXPECT_EQ(script, "return 'main'");
  // Ends the test unless both copies came, because the next lines index them.
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_TRUE(copies[0] && copies[1]);
  EXPECT_FALSE(copies[0] == copies[1]);

  // The script was requested under this referrer alone, so unloading it must remove the asset's
  // entry.
  resources.AUnload(Referrer("host"));
  EXPECT_EQ(resources.m_dictAddressableAssetInfo.count("Assets/Scripts/Main.txt"), 0u);
  // The instantiate calls passed no referrer, hence StrNoRefer here; the step gives the unload a
  // frame to take effect before the copy is checked.
  resources.AUnload(Referrer(ResManager::StrNoRefer));
  world.Step();
  EXPECT_TRUE(copies[0]);  // copies belong to their receivers
}

}  // namespace
}  // namespace Common::Utils
