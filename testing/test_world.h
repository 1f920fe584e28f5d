#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/world.h"

namespace testing {

// A fresh World for one test: current for the test's life, with its own temporary folders
// for persistent data, packed files and cache, and a record of every log line.
class TestWorld {
 public:
  TestWorld();
  ~TestWorld();
  TestWorld(const TestWorld&) = delete;
  TestWorld& operator=(const TestWorld&) = delete;

  engine::World& World() { return *world_; }
  engine::World* operator->() { return world_.get(); }

  // Steps `frames` frames of `deltaTime` each.
  void Step(int frames = 1, float deltaTime = engine::World::kDefaultFrameTime);
  // Steps frames until `done` holds, for at most `bound` of wall-clock time, sleeping a
  // millisecond between frames so that servers on other threads get time to answer (frames need
  // none). Whether `done` holds.
  bool StepUntil(const std::function<bool()>& done,
                 std::chrono::seconds bound = std::chrono::seconds(30));

  const std::vector<engine::LogEntry>& Logs() const { return logs_; }
  std::vector<std::string> Messages(engine::LogType type) const;
  bool Logged(engine::LogType type, std::string_view message) const;
  void ClearLogs() { logs_.clear(); }

  const std::filesystem::path& Root() const { return root_; }

 private:
  std::filesystem::path root_;
  std::unique_ptr<engine::World> world_;
  std::optional<engine::World::Scope> scope_;
  std::vector<engine::LogEntry> logs_;
};

}  // namespace testing
