#include "engine/core/log.h"

#include <cstdio>

#include "engine/core/main_thread_queue.h"
#include "engine/core/world.h"

namespace engine {

Log::Log(MainThreadQueue& queue) : queue_(queue), mainThread_(std::this_thread::get_id()) {}

void Log::Write(const std::string& message, const std::string& stackTrace, LogType type) {
  if (!enabled_) return;
  LogEntry entry{message, stackTrace, type};
  if (std::this_thread::get_id() != mainThread_) {
    queue_.Post([this, entry = std::move(entry)] { Deliver(entry); });
    return;
  }
  Deliver(entry);
}

void Log::Deliver(const LogEntry& entry) {
  if (echo_) {
    std::lock_guard lock(echoMutex_);
    std::fprintf(stderr, "[%s] %s\n", LogTypeName(entry.type), entry.message.c_str());
    if (!entry.stackTrace.empty()) std::fprintf(stderr, "%s\n", entry.stackTrace.c_str());
  }
  // A subscriber may subscribe or unsubscribe while it runs.
  auto subscribers = subscribers_;
  for (auto& [id, subscriber] : subscribers) {
    try {
      subscriber(entry.message, entry.stackTrace, entry.type);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "[log] a subscriber failed: %s\n", error.what());
    } catch (...) {
      std::fprintf(stderr, "[log] a subscriber failed\n");
    }
  }
}

Log::SubscriptionId Log::Subscribe(Subscriber subscriber) {
  SubscriptionId id = nextId_++;
  subscribers_.emplace_back(id, std::move(subscriber));
  return id;
}

void Log::Unsubscribe(SubscriptionId id) {
  std::erase_if(subscribers_, [id](const auto& entry) { return entry.first == id; });
}

const char* LogTypeName(LogType type) {
  switch (type) {
    case LogType::Error:
      return "error";
    case LogType::Assert:
      return "assert";
    case LogType::Warning:
      return "warning";
    case LogType::Log:
      return "info";
    case LogType::Exception:
      return "exception";
  }
  return "?";
}

void LogInfo(const std::string& message) { World::Current().GetLog().Info(message); }
void LogWarning(const std::string& message) { World::Current().GetLog().Warning(message); }
void LogError(const std::string& message) { World::Current().GetLog().Error(message); }
void LogAssertion(const std::string& message) { World::Current().GetLog().Assertion(message); }
void LogException(const std::string& message, const std::string& stackTrace) {
  World::Current().GetLog().Exception(message, stackTrace);
}
void LogException(const std::exception& error) { World::Current().GetLog().Exception(error); }

}  // namespace engine
