#include "shell/foundation/singleton.h"

#include <gtest/gtest.h>

#include "engine/core/scene.h"
#include "engine/core/scene_object.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/foundation/global_singleton.h"
#include "testing/test_world.h"

namespace Game::Probe {

using Common::Template::Singleton;
using Common::Template::UGlobalSingleton;

class Counted : public Singleton<Counted> {
 public:
  int initCalls = 0;
  int initialValue = 7;
  int valueSeenInInit = 0;

 protected:
  void Init() override {
    ++initCalls;
    valueSeenInInit = initialValue;  // fields are set before Init runs
  }
};

class Greedy : public Singleton<Greedy> {
 protected:
  void Init() override { Instance(); }
};

class Plain : public Singleton<Plain> {};

class GlobalA : public UGlobalSingleton<GlobalA> {
  ENGINE_COMPONENT(GlobalA)

 public:
  int initCalls = 0;

 protected:
  void Init() override { ++initCalls; }
};

class GreedyGlobal : public UGlobalSingleton<GreedyGlobal> {
  ENGINE_COMPONENT(GreedyGlobal)

 public:
  int initCalls = 0;

 protected:
  void Init() override {
    ++initCalls;
    Instance();
  }
};

class GlobalB : public UGlobalSingleton<GlobalB> {
  ENGINE_COMPONENT(GlobalB)
};

// Handles quit itself, so its instance stays registered.
class Sticky : public UGlobalSingleton<Sticky> {
  ENGINE_COMPONENT(Sticky)

 protected:
  void OnApplicationQuit() override {}
};

}  // namespace Game::Probe

namespace {

using namespace Game::Probe;
using Common::Template::SingletonException;
using engine::LogType;
using engine::Ref;
using engine::SceneObject;

TEST(Singleton, TheFirstReadMakesTheOneInstanceAndRunsInitOnce) {
  testing::TestWorld world;
  Counted& first = Counted::Instance();
  Counted& second = Counted::Instance();
  EXPECT_EQ(&first, &second);
  EXPECT_EQ(first.initCalls, 1);
  EXPECT_EQ(first.valueSeenInInit, 7);
}

TEST(Singleton, ASecondConstructionIsRefusedAndTheInstanceStays) {
  testing::TestWorld world;
  Counted& instance = Counted::Instance();
  try {
    Counted::Construct();
    FAIL() << "a second construction must be refused";
  } catch (const SingletonException& refused) {
    EXPECT_STREQ(refused.what(), "ThisGame.Probe.CountedSingleton Instance is not null !!!!!");
  }
  EXPECT_EQ(&Counted::Instance(), &instance);
}

TEST(Singleton, AnInitThatReadsItsOwnInstanceIsRefusedInsteadOfRecursing) {
  testing::TestWorld world;
  try {
    Greedy::Instance();
    FAIL() << "re-entry must be refused";
  } catch (const SingletonException& refused) {
    EXPECT_STREQ(refused.what(),
                 "ThisGame.Probe.GreedySingleton Instance is read during its own Init !!!!!");
  }
  EXPECT_THROW(Greedy::Instance(), SingletonException);  // still refused, nothing registered
}

TEST(Singleton, TheBaseInitLogsAndEachWorldHasItsOwnInstance) {
  testing::TestWorld world;
  Plain& mine = Plain::Instance();
  EXPECT_TRUE(world.Logged(LogType::Log, "init"));
  engine::World other;
  engine::World::Scope scope(other);
  EXPECT_NE(&Plain::Instance(), &mine);
}

TEST(GlobalSingleton, ComponentsShareOneCreatedGlobalObjectKeptAcrossSceneLoads) {
  testing::TestWorld world;
  GlobalA& a = GlobalA::Instance();
  GlobalB& b = GlobalB::Instance();
  EXPECT_EQ(a.initCalls, 1);
  EXPECT_EQ(&a, &GlobalA::Instance());
  EXPECT_EQ(&a.GetSceneObject(), &b.GetSceneObject());
  SceneObject& global = GlobalA::GlobalGameObject();
  EXPECT_EQ(global.Name(), "UGlobalGameObject");
  EXPECT_TRUE(global.KeptAcrossSceneLoads());
  EXPECT_EQ(&GlobalB::GlobalTransform(), &global.GetTransform());
  EXPECT_EQ(&GlobalB::GlobalGameObject(), &global);
  EXPECT_EQ(world->GetScenes().AllRootObjects().size(), 1u);

  world->GetScenes().RegisterScene("Next", [] {});
  world->GetScenes().LoadScene("Next");
  world.Step();
  EXPECT_EQ(&GlobalA::Instance(), &a);
  EXPECT_EQ(a.initCalls, 1);
}

TEST(GlobalSingleton, AnInitThatReadsItsOwnInstanceIsRefusedInsteadOfRecursing) {
  testing::TestWorld world;
  const std::vector<std::string> refused{
      "ThisGame.Probe.GreedyGlobalSingleton Instance is read during its own Init !!!!!"};
  // Added directly while there is no instance: the read in its Init is refused all the same.
  auto other = SceneObject::Create("Other");
  Ref<GreedyGlobal> direct = other->AddComponent<GreedyGlobal>();
  EXPECT_EQ(direct->initCalls, 1);
  EXPECT_EQ(world.Messages(LogType::Exception), refused);
  EXPECT_FALSE(SceneObject::Find("UGlobalGameObject"));

  world.ClearLogs();
  GreedyGlobal& made = GreedyGlobal::Instance();
  EXPECT_EQ(made.initCalls, 1);
  EXPECT_EQ(world.Messages(LogType::Exception), refused);
  EXPECT_EQ(&GreedyGlobal::Instance(), &made);
  EXPECT_EQ(made.GetSceneObject().GetComponents<GreedyGlobal>().size(), 1u);
}

TEST(GlobalSingleton, AnObjectTheSceneAlreadyHoldsIsBorrowedWithoutMarkingIt) {
  testing::TestWorld world;
  auto existing = SceneObject::Create("UGlobalGameObject");
  GlobalA& a = GlobalA::Instance();
  EXPECT_EQ(&a.GetSceneObject(), existing.Get());
  EXPECT_FALSE(existing->KeptAcrossSceneLoads());
  EXPECT_EQ(&GlobalA::GlobalTransform(), &existing->GetTransform());
  EXPECT_EQ(world->GetScenes().AllRootObjects().size(), 1u);
}

TEST(GlobalSingleton, ADestroyedComponentIsAddedAgainWithAFreshInit) {
  testing::TestWorld world;
  GlobalA& first = GlobalA::Instance();
  Ref<GlobalA> old(&first);
  world->Destroy(first);
  world.Step();
  EXPECT_FALSE(old);
  GlobalA& second = GlobalA::Instance();
  EXPECT_EQ(second.initCalls, 1);
  EXPECT_EQ(second.GetSceneObject().GetComponents<GlobalA>().size(), 1u);
}

TEST(GlobalSingleton, QuitClearsTheSlotUnlessTheComponentHandlesQuitItself) {
  testing::TestWorld world;
  Ref<GlobalA> before(&GlobalA::Instance());
  Ref<Sticky> sticky(&Sticky::Instance());
  world->Quit();
  EXPECT_TRUE(&Sticky::Instance() == sticky.Get());
  GlobalA& after = GlobalA::Instance();  // the slot was cleared: a second component is added
  EXPECT_FALSE(&after == before.Get());
  EXPECT_EQ(after.GetSceneObject().GetComponents<GlobalA>().size(), 2u);
}

TEST(CoroutineController, HostsRoutinesOnTheGlobalObject) {
  testing::TestWorld world;
  int frames = 0;
  auto routine = [](int& counter) -> engine::Routine {
    for (;;) {
      co_await engine::NextFrame();
      ++counter;
    }
  };
  Common::Utils::CoroutineController::Instance().StartRoutine(routine(frames));
  world->GetScenes().RegisterScene("Next", [] {});
  world->GetScenes().LoadScene("Next");
  world.Step(3);
  EXPECT_EQ(frames, 3);
}

}  // namespace
