#include "engine/core/scene_operation.h"

#include <gtest/gtest.h>

#include "testing/test_world.h"

namespace engine {
namespace {

TEST(SceneOperationTest, IsDoneOnceTheLoadTookEffectAndLateCallbacksRunAtOnce) {
  testing::TestWorld world;
  SceneManager& scenes = world->GetScenes();
  scenes.RegisterScene("Lobby", [] {});
  SceneOperation load = SceneOperation::Load(scenes, "Lobby", LoadSceneMode::Additive);
  int early = 0;
  load.Completed([&](const SceneOperation& done) { early += done.IsDone() ? 1 : 100; });
  EXPECT_TRUE(load.IsValid());
  EXPECT_EQ(load.Progress(), 0.0f);
  world.Step();
  EXPECT_EQ(early, 1);
  EXPECT_EQ(load.Progress(), 1.0f);
  int late = 0;
  load.Completed([&](const SceneOperation&) { ++late; });
  EXPECT_EQ(late, 1);

  EXPECT_TRUE(SceneOperation::Unload(scenes, "Lobby").IsValid());
  EXPECT_FALSE(SceneOperation::Load(scenes, "Nowhere", LoadSceneMode::Single).IsValid());
  EXPECT_FALSE(SceneOperation{}.IsDone());
  SceneOperation{}.Completed([&](const SceneOperation&) { ++late; });
  EXPECT_EQ(late, 1);
}

}  // namespace
}  // namespace engine
