#include "shell/foundation/exception_manager.h"

#include <gtest/gtest.h>

#include "testing/test_world.h"

namespace {

using Common::Utils::ExceptionManager;
using engine::LogType;
using Calls = std::vector<std::pair<std::string, std::string>>;

class ExceptionManagerTest : public ::testing::Test {
 protected:
  ExceptionManagerTest() {
    ExceptionManager::Instance();
    ExceptionManager::SetExceptionCallback(
        [this](const std::string& message, const std::string& stackTrace) {
          calls.emplace_back(message, stackTrace);
        });
  }

  Calls calls;
  testing::TestWorld world;
};

TEST_F(ExceptionManagerTest, ErrorsAssertionsAndExceptionsReachTheCallbackOthersPassBy) {
  engine::Log& log = world->GetLog();
  log.Info("plain");
  log.Warning("careful");
  log.Error("broken");
  log.Assertion("assert failed");
  log.Exception("thrown", "at Update");
  EXPECT_EQ(calls, (Calls{{"broken", ""}, {"assert failed", ""}, {"thrown", "at Update"}}));
}

TEST_F(ExceptionManagerTest, ACallbackThatLogsOrThrowsDoesNotLoop) {
  int count = 0;
  ExceptionManager::SetExceptionCallback([&](const std::string&, const std::string&) {
    ++count;
    engine::LogError("reported from the callback");
    throw std::runtime_error("callback failed");
  });
  engine::LogError("first");
  EXPECT_EQ(count, 1);
  EXPECT_TRUE(world.Logged(LogType::Exception, "callback failed"));
  engine::LogError("second");
  EXPECT_EQ(count, 2);
}

TEST_F(ExceptionManagerTest, TheCallbackIsDroppedOnceItsOwnerIsGone) {
  auto owner = std::make_shared<int>(0);
  int count = 0;
  ExceptionManager::SetExceptionCallback([&](const std::string&, const std::string&) { ++count; },
                                         owner);
  engine::LogError("while open");
  owner.reset();
  engine::LogError("after close");
  engine::LogError("again");
  EXPECT_EQ(count, 1);
}

TEST_F(ExceptionManagerTest, NothingIsPassedWhileDisabledOrWithoutACallback) {
  ExceptionManager::Instance().SetEnabled(false);
  engine::LogError("while disabled");
  ExceptionManager::Instance().SetEnabled(true);
  engine::LogError("enabled again");
  ExceptionManager::SetExceptionCallback(nullptr);
  engine::LogError("cleared");
  EXPECT_EQ(calls, (Calls{{"enabled again", ""}}));
}

}  // namespace
