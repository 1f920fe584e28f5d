#include "engine/core/log.h"

#include <gtest/gtest.h>

#include "engine/core/scene_object.h"
#include "testing/test_recorder.h"
#include "testing/test_world.h"

namespace engine {
namespace {

TEST(Log, SubscribersReceiveMessageStackTraceAndTypeNumberedAsReported) {
  testing::TestWorld world;
  std::vector<std::pair<std::string, int>> seen;
  Log& log = world->GetLog();
  auto id =
      log.Subscribe([&](const std::string& message, const std::string& stackTrace, LogType type) {
        seen.emplace_back(message + "|" + stackTrace, static_cast<int>(type));
      });
  log.Error("e");
  log.Assertion("a");
  log.Warning("w");
  log.Info("i");
  log.Exception("x", "at frame");
  log.Unsubscribe(id);
  log.Info("after");
  EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{
                      {"e|", 0}, {"a|", 1}, {"w|", 2}, {"i|", 3}, {"x|at frame", 4}}));
}

TEST(Log, SwitchedOffItDropsEveryLine) {
  testing::TestWorld world;
  world->GetLog().SetEnabled(false);
  LogError("dropped");
  world->GetLog().SetEnabled(true);
  LogWarning("kept");
  ASSERT_EQ(world.Logs().size(), 1u);
  EXPECT_EQ(world.Logs()[0].message, "kept");
}

TEST(Log, ASubscriberMayUnsubscribeItselfWhileCalled) {
  testing::TestWorld world;
  Log& log = world->GetLog();
  int calls = 0;
  Log::SubscriptionId id = 0;
  id = log.Subscribe([&](const std::string&, const std::string&, LogType) {
    ++calls;
    log.Unsubscribe(id);
  });
  log.Info("one");
  log.Info("two");
  EXPECT_EQ(calls, 1);
}

TEST(Log, AThrowingLogSubscriberDoesNotEscapeTheFrame) {
  testing::TestWorld world;
  world->GetLog().Subscribe([](const std::string&, const std::string&, LogType type) {
    if (type == LogType::Exception) throw std::runtime_error("subscriber failed");
  });
  auto object = SceneObject::Create("a");
  object->AddComponent<test::Recorder>()->throwIn = "Update";
  EXPECT_NO_THROW(world.Step());
}

}  // namespace
}  // namespace engine
