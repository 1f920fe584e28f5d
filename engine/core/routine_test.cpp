#include "engine/core/routine.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

using test::Recorder;
using Journal = std::vector<std::string>;

class RoutineTest : public ::testing::Test {
 protected:
  RoutineTest() {
    world->GetTime().SetFixedDeltaTime(10);  // keep fixed steps out of these journals
    object = SceneObject::Create("host");
    host = object->AddComponent<Recorder>(&journal, "host");
    journal.clear();
  }

  Journal journal;  // outlives the world, whose shutdown still reports
  testing::TestWorld world;
  Ref<SceneObject> object;
  Ref<Recorder> host;
};

Routine WaitFrames(Journal& journal, std::string tag, int frames) {
  journal.push_back(tag + ":begin");
  for (int i = 0; i < frames; ++i) {
    co_await NextFrame();
    journal.push_back(tag + ":frame " + std::to_string(i + 1));
  }
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndANextFrameWaitResumesAfterTheNextUpdate) {
  host->StartRoutine(WaitFrames(journal, "r", 2));
  EXPECT_EQ(journal, (Journal{"r:begin"}));
  world.Step();
  world.Step();
  world.Step();
  EXPECT_EQ(journal, (Journal{"r:begin", "host:Start", "host:Update", "r:frame 1",
                              "host:LateUpdate", "host:Update", "r:frame 2", "host:LateUpdate",
                              "host:Update", "host:LateUpdate"}));
  EXPECT_EQ(world->GetRoutines().RunningCount(), 0u);
}

Routine EndOfFrames(Journal& journal) {
  co_await EndOfFrame();
  journal.push_back("end 1");
  co_await EndOfFrame();
  journal.push_back("end 2");
}

TEST_F(RoutineTest, AnEndOfFrameWaitResumesAfterLateUpdateOncePerFrame) {
  host->StartRoutine(EndOfFrames(journal));
  world.Step();
  world.Step();
  EXPECT_EQ(journal, (Journal{"host:Start", "host:Update", "host:LateUpdate", "end 1",
                              "host:Update", "host:LateUpdate", "end 2"}));
}

Routine TimedWaits(Journal& journal) {
  co_await Seconds(0.5f);
  journal.push_back("scaled");
  co_await SecondsRealtime(0.5f);
  journal.push_back("unscaled");
}

TEST_F(RoutineTest, SecondsFollowScaledTimeAndRealtimeIgnoresTheScale) {
  Journal marks;
  host->StartRoutine(TimedWaits(marks));
  world->GetTime().SetTimeScale(0.5f);
  world.Step(9, 0.1f);  // 0.45 s scaled
  EXPECT_TRUE(marks.empty());
  world.Step(1, 0.1f);
  EXPECT_EQ(marks, (Journal{"scaled"}));
  world.Step(4, 0.1f);
  EXPECT_EQ(marks, (Journal{"scaled"}));
  world.Step(1, 0.1f);
  EXPECT_EQ(marks, (Journal{"scaled", "unscaled"}));
}

Routine WaitUntil(Journal& journal, const bool& flag) {
  co_await Until([&flag] { return flag; });
  journal.push_back("flag seen");
  co_await Until([] { return true; });
  journal.push_back("true at once");
}

TEST_F(RoutineTest, UntilChecksEveryFrameAndGoesOnAtOnceWhenAlreadyTrue) {
  bool flag = false;
  Journal marks;
  host->StartRoutine(WaitUntil(marks, flag));
  world.Step(3);
  EXPECT_TRUE(marks.empty());
  flag = true;
  world.Step();
  EXPECT_EQ(marks, (Journal{"flag seen", "true at once"}));
}

Routine Child(Journal& journal, bool fail) {
  journal.push_back("child begins");
  co_await NextFrame();
  if (fail) throw std::runtime_error("child failed");
  journal.push_back("child ends");
}

Routine Parent(Journal& journal, bool childFails) {
  journal.push_back("parent begins");
  try {
    co_await Child(journal, childFails);
  } catch (const std::exception& error) {
    journal.push_back(std::string("parent caught ") + error.what());
  }
  journal.push_back("parent ends");
}

TEST_F(RoutineTest, ANestedRoutineRunsToItsEndBeforeItsParentGoesOn) {
  Journal marks;
  host->StartRoutine(Parent(marks, false));
  EXPECT_EQ(marks, (Journal{"parent begins", "child begins"}));
  world.Step();
  EXPECT_EQ(marks, (Journal{"parent begins", "child begins", "child ends", "parent ends"}));
}

TEST_F(RoutineTest, ANestedRoutinesExceptionIsRaisedInItsParent) {
  Journal marks;
  host->StartRoutine(Parent(marks, true));
  world.Step();
  EXPECT_EQ(marks.back(), "parent ends");
  EXPECT_EQ(marks[2], "parent caught child failed");
  EXPECT_TRUE(world.Messages(LogType::Exception).empty());
}

Routine Fails() {
  co_await NextFrame();
  throw std::runtime_error("routine failed");
}

TEST_F(RoutineTest, AnUncaughtExceptionIsLoggedAndEndsTheRoutine) {
  host->StartRoutine(Fails());
  world.Step(2);
  EXPECT_EQ(world.Messages(LogType::Exception), (std::vector<std::string>{"routine failed"}));
  EXPECT_EQ(world->GetRoutines().RunningCount(), 0u);
}

TEST_F(RoutineTest, StopsWhenTheHostIsDestroyedOrDeactivatedButNotWhenDisabled) {
  Journal disabled, deactivated, destroyed;
  host->StartRoutine(WaitFrames(disabled, "d", 3));
  host->SetEnabled(false);
  world.Step();
  EXPECT_EQ(disabled.back(), "d:frame 1");

  auto other = SceneObject::Create("other");
  auto otherHost = other->AddComponent<Recorder>();
  otherHost->StartRoutine(WaitFrames(deactivated, "x", 3));
  other->SetActive(false);
  other->SetActive(true);
  world.Step(2);
  EXPECT_EQ(deactivated, (Journal{"x:begin"}));

  auto third = SceneObject::Create("third");
  third->AddComponent<Recorder>()->StartRoutine(WaitFrames(destroyed, "y", 3));
  world->Destroy(*third);
  world.Step(2);
  // The host lives until the end of the frame in which it is destroyed.
  EXPECT_EQ(destroyed, (Journal{"y:begin", "y:frame 1"}));
  EXPECT_EQ(disabled.back(), "d:frame 3");
}

Routine StopsItself(Journal& journal, Behaviour& host) {
  co_await NextFrame();
  journal.push_back("stopping");
  host.StopAllRoutines();
  co_await NextFrame();
  journal.push_back("never");
}

TEST_F(RoutineTest, StopByHandleAndFromInsideTheRoutine) {
  Journal stopped, self;
  RoutineHandle handle = host->StartRoutine(WaitFrames(stopped, "s", 3));
  host->StopRoutine(handle);
  host->StartRoutine(StopsItself(self, *host));
  world.Step(3);
  EXPECT_EQ(stopped, (Journal{"s:begin"}));
  EXPECT_EQ(self, (Journal{"stopping"}));
  EXPECT_EQ(world->GetRoutines().RunningCount(), 0u);
}

TEST_F(RoutineTest, AnInactiveHostRefusesToStartARoutine) {
  object->SetActive(false);
  Journal marks;
  EXPECT_FALSE(host->StartRoutine(WaitFrames(marks, "r", 1)));
  EXPECT_TRUE(marks.empty());
  EXPECT_EQ(world.Messages(LogType::Error),
            (std::vector<std::string>{
                "Coroutine couldn't be started because the game object 'host' is inactive!"}));
}

Routine MarkAfter(float seconds, bool& done) {
  co_await Seconds(seconds);
  done = true;
}

TEST(RoutinePeers, ARoutineWaitsOnItsHostsClockWhicheverWorldIsCurrent) {
  testing::TestWorld world;  // current for the test
  World peer;
  Ref<Recorder> host;
  {
    World::Scope scope(peer);
    host = SceneObject::Create("peer host")->AddComponent<Recorder>();
  }
  bool done = false;
  host->StartRoutine(MarkAfter(0.1f, done));
  for (int frame = 0; frame < 20 && !done; ++frame) peer.Step(0.02f);
  EXPECT_TRUE(done);
}

}  // namespace
}  // namespace engine
