#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using test::Recorder;
using Journal = std::vector<std::string>;

TEST(Moments, RunInEngineOrderFromCreationToDestruction) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  auto recorder = object->AddComponent<Recorder>(&journal, "a");
  EXPECT_EQ(journal, (Journal{"a:Awake", "a:OnEnable"}));

  journal.clear();
  world.Step(1, Time::kDefaultFixedDeltaTime);
  EXPECT_EQ(journal, (Journal{"a:Start", "a:FixedUpdate", "a:Update", "a:LateUpdate"}));

  journal.clear();
  world->Destroy(*object);
  EXPECT_TRUE(recorder);  // destruction waits for the end of the frame
  world.Step();
  EXPECT_EQ(journal, (Journal{"a:Update", "a:LateUpdate", "a:OnDisable", "a:OnDestroy"}));
  EXPECT_FALSE(recorder);
  EXPECT_FALSE(object);
}

TEST(Moments, DestructionDisablesTheWholeSubtreeChildrenFirstBeforeDestroyingIt) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto parent = SceneObject::Create("parent");
  auto child = SceneObject::Create("child");
  child->GetTransform().SetParent(&parent->GetTransform());
  parent->AddComponent<Recorder>(&journal, "parent");
  child->AddComponent<Recorder>(&journal, "child");
  journal.clear();

  world->DestroyImmediate(*parent);
  EXPECT_EQ(journal, (Journal{"child:OnDisable", "parent:OnDisable", "child:OnDestroy",
                              "parent:OnDestroy"}));
  EXPECT_FALSE(child);
  EXPECT_EQ(world->GetScenes().ActiveScene().RootCount(), 0u);
}

TEST(Moments, AnExceptionBecomesOneLogLineAndTheFrameGoesOn) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  object->AddComponent<Recorder>(&journal, "bad")->throwIn = "Update";
  object->AddComponent<Recorder>(&journal, "good");
  world.Step(2);

  EXPECT_EQ(world.Messages(LogType::Exception),
            (std::vector<std::string>{"bad failed in Update", "bad failed in Update"}));
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "good:Update"), 2);
  EXPECT_EQ(std::count(journal.begin(), journal.end(), "bad:LateUpdate"), 2);
}

TEST(Moments, CreationWaitsForActivationAndStartRunsOnce) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  world->GetTime().SetFixedDeltaTime(10);  // no fixed steps in this journal
  auto object = SceneObject::Create("a");
  object->SetActive(false);
  auto recorder = object->AddComponent<Recorder>(&journal, "a");
  world.Step();
  EXPECT_TRUE(journal.empty());

  object->SetActive(true);
  EXPECT_EQ(journal, (Journal{"a:Awake", "a:OnEnable"}));
  world.Step();
  object->SetActive(false);
  object->SetActive(true);
  world.Step();
  EXPECT_EQ(journal, (Journal{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate",
                              "a:OnDisable", "a:OnEnable", "a:Update", "a:LateUpdate"}));
}

TEST(Moments, ADisabledBehaviourIsCreatedButNotUpdated) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  world->GetTime().SetFixedDeltaTime(10);  // no fixed steps in this journal
  auto object = SceneObject::Create("a");
  object->SetActive(false);
  auto recorder = object->AddComponent<Recorder>(&journal, "a");
  recorder->SetEnabled(false);
  object->SetActive(true);
  world.Step();
  EXPECT_EQ(journal, (Journal{"a:Awake"}));

  recorder->SetEnabled(true);
  world.Step();
  EXPECT_EQ(journal, (Journal{"a:Awake", "a:OnEnable", "a:Start", "a:Update", "a:LateUpdate"}));
}

TEST(Moments, DeactivatingAParentDisablesItsChildren) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto parent = SceneObject::Create("parent");
  auto child = SceneObject::Create("child");
  child->GetTransform().SetParent(&parent->GetTransform());
  child->AddComponent<Recorder>(&journal, "child");
  parent->SetActive(false);
  EXPECT_TRUE(child->ActiveSelf());
  EXPECT_FALSE(child->ActiveInHierarchy());
  EXPECT_EQ(journal.back(), "child:OnDisable");
}

TEST(Moments, QuitAndPauseReachEveryComponentOfActiveObjects) {
  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto first = SceneObject::Create("first");
  first->AddComponent<Recorder>(&journal, "first");
  auto child = SceneObject::Create("child");
  child->GetTransform().SetParent(&first->GetTransform());
  child->AddComponent<Recorder>(&journal, "child")->SetEnabled(false);
  auto kept = SceneObject::Create("kept");
  kept->AddComponent<Recorder>(&journal, "kept");
  world->GetScenes().KeepAcrossSceneLoads(*kept);
  journal.clear();

  world->SetPaused(true);
  world->SetPaused(true);
  world->SetPaused(false);
  world->Quit();
  world->Quit();
  std::sort(journal.begin(), journal.end());
  EXPECT_EQ(journal,
            (Journal{"child:Pause", "child:Quit", "child:Resume", "first:Pause", "first:Quit",
                     "first:Resume", "kept:Pause", "kept:Quit", "kept:Resume"}));
  EXPECT_FALSE(world->RunUntil([] { return false; }, 10));
  EXPECT_EQ(world->GetTime().FrameCount(), 0);
}

}  // namespace
}  // namespace engine
