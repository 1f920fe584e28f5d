#include "engine/core/world.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

struct Counter {
  int value = 0;
};

struct Tracked {
  explicit Tracked(World& world) : owner(&world) {}
  ~Tracked() {
    if (journal) journal->push_back(name);
  }
  World* owner;
  std::vector<std::string>* journal = nullptr;
  std::string name;
};

struct OtherTracked : Tracked {
  using Tracked::Tracked;
};

TEST(World, ServicesBelongToOneWorldAndGoWithItNewestFirst) {
  std::vector<std::string> destroyed;
  {
    World first;
    World second;
    first.Service<Counter>().value = 3;
    EXPECT_EQ(second.Service<Counter>().value, 0);
    EXPECT_EQ(&first.Service<Counter>(), &first.Service<Counter>());
    EXPECT_EQ(first.Service<Tracked>().owner, &first);
    EXPECT_EQ(second.FindService<Tracked>(), nullptr);

    first.Service<Tracked>().journal = &destroyed;
    first.Service<Tracked>().name = "older";
    first.Service<OtherTracked>().journal = &destroyed;
    first.Service<OtherTracked>().name = "newer";
  }
  EXPECT_EQ(destroyed, (std::vector<std::string>{"newer", "older"}));
}

TEST(World, CurrentFollowsTheScopeAndStep) {
  testing::TestWorld main;
  World other;
  EXPECT_EQ(&World::Current(), &main.World());
  {
    World::Scope scope(other);
    EXPECT_EQ(&World::Current(), &other);
    auto object = SceneObject::Create("in other");
    EXPECT_EQ(&object->GetWorld(), &other);
  }
  EXPECT_EQ(&World::Current(), &main.World());

  World* seen = nullptr;
  other.GetMainThreadQueue().Post([&] { seen = &World::Current(); });
  other.Step();
  EXPECT_EQ(seen, &other);
  EXPECT_EQ(&World::Current(), &main.World());
}

TEST(World, WorkPostedFromAnotherThreadRunsAtTheStartOfTheNextFrame) {
  std::vector<std::string> journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  object->AddComponent<test::Recorder>(&journal, "a");
  std::thread worker([&] {
    world->GetMainThreadQueue().Post([&] { journal.push_back("posted"); });
    world->GetLog().Info("from worker");
  });
  worker.join();
  EXPECT_TRUE(world.Logs().empty());
  journal.clear();
  world.Step();
  EXPECT_EQ(journal.front(), "posted");
  EXPECT_EQ(journal[1], "a:Start");
  EXPECT_TRUE(world.Logged(LogType::Log, "from worker"));
}

TEST(World, FrameHooksRunAtTheirPhasesInFrameOrder) {
  std::vector<std::string> journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  auto object = SceneObject::Create("a");
  object->AddComponent<test::Recorder>(&journal, "a");
  using Phase = World::FramePhase;
  std::vector<std::pair<Phase, std::string>> phases = {
      {Phase::NetworkSend, "send"},
      {Phase::Simulation, "simulation"},
      {Phase::AfterFixedStep, "physics"},
      {Phase::ContentCompletions, "content"},
      {Phase::WebPump, "web"},
      {Phase::NetworkReceive, "receive"},
      {Phase::Input, "input"},
  };
  for (auto& [phase, name] : phases) {
    world->AddFrameHook(phase, [&journal, name = name] { journal.push_back(name); });
  }
  auto removed = world->AddFrameHook(Phase::Input, [&] { journal.push_back("removed"); });
  world->RemoveFrameHook(removed);
  journal.clear();
  world.Step(1, 0.02f);
  EXPECT_EQ(journal, (std::vector<std::string>{"input", "receive", "web", "content", "a:Start",
                                               "a:FixedUpdate", "physics", "a:Update", "simulation",
                                               "a:LateUpdate", "send"}));
}

TEST(World, TimeScalesFrameTimeAndAccumulatesFixedSteps) {
  testing::TestWorld world;
  Time& time = world->GetTime();
  time.SetTimeScale(0.5f);
  int fixedSteps = 0;
  world->AddFrameHook(World::FramePhase::AfterFixedStep, [&] {
    ++fixedSteps;
    EXPECT_FLOAT_EQ(time.DeltaTime(), Time::kDefaultFixedDeltaTime);
  });
  world.Step(10, 0.1f);
  EXPECT_EQ(time.FrameCount(), 10);
  EXPECT_FLOAT_EQ(time.DeltaTime(), 0.05f);
  EXPECT_FLOAT_EQ(time.UnscaledDeltaTime(), 0.1f);
  EXPECT_NEAR(time.TimeSinceStart(), 0.5, 1e-6);
  EXPECT_NEAR(time.UnscaledTime(), 1.0, 1e-6);
  EXPECT_EQ(fixedSteps, 25);

  auto fixed = std::chrono::system_clock::time_point(std::chrono::seconds(42));
  time.SetWallClock([fixed] { return fixed; });
  EXPECT_EQ(time.WallClockNow(), fixed);
}

TEST(World, RunUntilStopsWhenTheConditionHolds) {
  testing::TestWorld world;
  EXPECT_TRUE(world->RunUntil([&] { return world->GetTime().FrameCount() == 5; }, 100));
  EXPECT_EQ(world->GetTime().FrameCount(), 5);
  EXPECT_FALSE(world->RunUntil([] { return false; }, 3));
  EXPECT_EQ(world->GetTime().FrameCount(), 8);
}

TEST(World, NoWorldIsCurrentOnceTheTestWorldIsGone) {
  { testing::TestWorld first; }
  EXPECT_EQ(World::CurrentOrNull(), nullptr);
  World fresh;  // the first World made becomes current
  EXPECT_EQ(World::CurrentOrNull(), &fresh);
}

struct Older {
  int value = 0;
};

struct Newer {
  explicit Newer(World& world) : world(world) {}
  ~Newer() {
    const Older* older = world.FindService<Older>();
    *seen = older ? older->value : -1;
  }
  World& world;
  int* seen = nullptr;
};

TEST(World, AServiceStillReachesOlderServicesWhileItIsDestroyed) {
  int seen = 0;
  {
    World world;
    world.Service<Older>().value = 7;
    world.Service<Newer>().seen = &seen;
  }
  EXPECT_EQ(seen, 7);
}

class Restepper : public Behaviour {
  ENGINE_COMPONENT(Restepper)

 protected:
  void Update() override { GetWorld().Step(); }
};

TEST(World, SteppingFromInsideAFrameIsRefusedAndTheFrameGoesOn) {
  testing::TestWorld world;
  SceneObject::Create("a")->AddComponent<Restepper>();
  world.Step(2);
  EXPECT_EQ(world->GetTime().FrameCount(), 2);
  EXPECT_EQ(world.Messages(LogType::Exception),
            (std::vector<std::string>{"World::Step was called from inside a frame",
                                      "World::Step was called from inside a frame"}));
}

}  // namespace
}  // namespace engine
