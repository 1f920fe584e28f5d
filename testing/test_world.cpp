/*
 * Builds an engine world over its own folders, makes it current, and takes everything down in the
 * reverse order. The log is subscribed to at the end of the constructor, so lines written earlier
 * are not recorded. Tests drive the world by stepping frames and then query the recorded lines.
 */
#include "testing/test_world.h"

#include <unistd.h>

#include <atomic>
#include <thread>

namespace testing {

namespace {

// The process id keeps parallel test processes apart and the counter the worlds within one, as in
// "-4711-1" and "-4711-2". A folder left by an earlier process with the same id is removed first.
std::filesystem::path MakeTemporaryRoot() {
  static std::atomic<int> counter{0};
  auto root = std::filesystem::temp_directory_path() /
              ("tarnwick-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
  std::filesystem::remove_all(root);
  std::filesystem::create_directories(root);
  return root;
}

}  // namespace

TestWorld::TestWorld() : root_(MakeTemporaryRoot()), world_(std::make_unique<engine::World>()) {
  scope_.emplace(*world_);
  engine::Paths& paths = world_->GetPaths();
  for (const char* folder : {"persistent", "packed", "cache"}) {
    std::filesystem::create_directories(root_ / folder);
  }
  paths.persistentDataPath = (root_ / "persistent").string();
  paths.streamingAssetsPath = (root_ / "packed").string();
  paths.temporaryCachePath = (root_ / "cache").string();
  world_->GetLog().Subscribe(
      [this](const std::string& message, const std::string& stackTrace, engine::LogType type) {
        logs_.push_back({message, stackTrace, type});
      });
}

TestWorld::~TestWorld() {
  scope_.reset();
  // Destroyed here rather than with the members: logs_ is declared later and would go first, while
  // the subscriber may still write to it.
  world_.reset();
  std::error_code ignored;
  // The overload with an error code does not throw on a file system error, which in a destructor
  // would end the process.
  std::filesystem::remove_all(root_, ignored);
}

void TestWorld::Step(int frames, float deltaTime) {
  for (int i = 0; i < frames; ++i) world_->Step(deltaTime);
}

bool TestWorld::StepUntil(const std::function<bool()>& done, std::chrono::seconds bound) {
  const auto deadline = std::chrono::steady_clock::now() + bound;
  // `done` is asked before the deadline is checked, so a condition that already holds steps no
  // frame.
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    world_->Step(engine::World::kDefaultFrameTime);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

std::vector<std::string> TestWorld::Messages(engine::LogType type) const {
  std::vector<std::string> messages;
  for (const auto& entry : logs_) {
    if (entry.type == type) messages.push_back(entry.message);
  }
  return messages;
}

bool TestWorld::Logged(engine::LogType type, std::string_view message) const {
  for (const auto& entry : logs_) {
    // The whole message must be equal; a part of it does not match.
    if (entry.type == type && entry.message == message) return true;
  }
  return false;
}

}  // namespace testing
