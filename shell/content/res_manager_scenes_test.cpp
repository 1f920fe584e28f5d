// The resource manager's scenes: built into the application, or loaded through the catalog.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/scene_object.h"
#include "shell/content/res_manager.h"
#include "testing/files.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

using engine::LoadSceneMode;
using engine::LogType;
using engine::SceneOperation;

// Checks both scene routes on a world with one registered scene, Lobby, and one packed catalog
// scene, the map. Loads and unloads finish on later frames, so the tests step the world between a
// request and its result. They also check that the resource manager records none of these
// operations.
constexpr const char* kMap = "Assets/Maps/Battle.scene";

class ResManagerScenesTest : public ::testing::Test {
 protected:
  ResManagerScenesTest() {
    // The function runs when the scene loads, so finding "Hall" proves that the scene's content
    // was created.
    world->GetScenes().RegisterScene("Lobby", [] { engine::SceneObject::Create("Hall"); });
    testing::WriteText(world.Root() / "source" / kMap,
                       R"({"roots": [{"name": "Map"}, {"name": "Spawner"}]})");
    testing::PackSourceAsApplication(world);
  }

  ResManager& manager() { return ResManager::Instance(); }
  bool Loaded(const std::string& name) { return world->GetScenes().GetSceneByName(name); }
  // Handles are kept either under a referrer or in the global list, so both must be empty.
  bool NothingRecorded() {
    return manager().m_dictObjectAssets.empty() && manager().m_listGlobalAssets.empty();
  }

  testing::TestWorld world;
};

TEST_F(ResManagerScenesTest, BuiltInScenesLoadAndUnloadWithOrWithoutACallback) {
  SceneOperation quiet = manager().LoadInBuildSceneAsync("Lobby", LoadSceneMode::Additive);
  EXPECT_TRUE(world.Logged(LogType::Log, "Resources LoadInBuildSceneAsyncLobby mode: Additive"));
  EXPECT_FALSE(quiet.IsDone());
  world.Step();
  EXPECT_TRUE(quiet.IsDone());
  EXPECT_TRUE(Loaded("Lobby"));
  EXPECT_TRUE(engine::SceneObject::Find("Hall"));

  // Holds one entry per call, so the comparison below checks both that the callback ran once and
  // that the operation was done by then.
  std::vector<bool> unloaded;
  SceneOperation unload = manager().UnloadInBuildSceneAsync(
      "Lobby", [&](const SceneOperation& done) { unloaded.push_back(done.IsDone()); });
  EXPECT_TRUE(world.Logged(LogType::Log, "Resources UnloadInBuildSceneAsync: Lobby"));
  EXPECT_TRUE(unloaded.empty());
  world.Step();
  EXPECT_EQ(unloaded, std::vector<bool>{true});
  EXPECT_FALSE(Loaded("Lobby"));
  EXPECT_TRUE(NothingRecorded());
}

TEST_F(ResManagerScenesTest, AnUnknownBuiltInSceneGivesAnInvalidOperationAndNoCallback) {
  bool called = false;
  auto callBack = [&](const SceneOperation&) { called = true; };
  EXPECT_FALSE(
      manager().LoadInBuildSceneAsync("Nowhere", LoadSceneMode::Single, callBack).IsValid());
  // Lobby is registered but was never loaded, so there is nothing to unload.
  EXPECT_FALSE(manager().UnloadInBuildSceneAsync("Lobby", callBack).IsValid());
  world.Step();
  EXPECT_FALSE(called);
}

TEST_F(ResManagerScenesTest, ACatalogSceneLoadsAdditivelyAndUnloadsThroughItsHandle) {
  // Remembered because an additive load must leave the active scene as it was.
  const std::string active = world->GetScenes().ActiveScene().Name();
  engine::AsyncOperationHandle load =
      manager().ALoadSceneAsync(kMap, LoadSceneMode::Additive, true, 100);
  EXPECT_TRUE(world.StepUntil([&] { return load.IsDone(); }));
  EXPECT_EQ(load.Status(), engine::AsyncOperationStatus::Succeeded);
  // A catalog scene is found under its full key, not under a short name.
  EXPECT_TRUE(Loaded(kMap));
  EXPECT_EQ(world->GetScenes().ActiveScene().Name(), active);
  EXPECT_TRUE(engine::SceneObject::Find("Spawner"));
  EXPECT_TRUE(NothingRecorded());

  // The unload takes the handle of the load, not the scene's name.
  engine::AsyncOperationHandle unload = manager().UnloadSceneAsync(load, true);
  EXPECT_TRUE(world.StepUntil([&] { return unload.IsDone(); }));
  EXPECT_FALSE(Loaded(kMap));
  EXPECT_FALSE(engine::SceneObject::Find("Spawner"));
}

}  // namespace
}  // namespace Common::Utils
