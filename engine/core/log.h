#pragma once

#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace engine {

class MainThreadQueue;

// Numbered as the log subscription reports them.
enum class LogType : int { Error = 0, Assert = 1, Warning = 2, Log = 3, Exception = 4 };

struct LogEntry {
  std::string message;
  std::string stackTrace;
  LogType type = LogType::Log;
};

// One World's log. Lines written while the log is switched off are dropped entirely.
// Subscribers are called on the main thread only: a line written on another thread is
// handed to the main-thread queue and delivered when the World next drains it. A subscriber
// that throws is reported on standard error, never to the log itself.
class Log {
 public:
  using Subscriber =
      std::function<void(const std::string& message, const std::string& stackTrace, LogType type)>;
  using SubscriptionId = std::uint64_t;

  explicit Log(MainThreadQueue& queue);

  void Info(const std::string& message) { Write(message, {}, LogType::Log); }
  void Warning(const std::string& message) { Write(message, {}, LogType::Warning); }
  void Error(const std::string& message) { Write(message, {}, LogType::Error); }
  void Assertion(const std::string& message) { Write(message, {}, LogType::Assert); }
  void Exception(const std::string& message, const std::string& stackTrace = {}) {
    Write(message, stackTrace, LogType::Exception);
  }
  void Exception(const std::exception& error) { Exception(error.what()); }
  void Write(const std::string& message, const std::string& stackTrace, LogType type);

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled) { enabled_ = enabled; }

  // Echoes every delivered line to standard error (the headless executables turn it on).
  void SetEcho(bool echo) { echo_ = echo; }

  SubscriptionId Subscribe(Subscriber subscriber);
  void Unsubscribe(SubscriptionId id);

 private:
  void Deliver(const LogEntry& entry);

  MainThreadQueue& queue_;
  std::thread::id mainThread_;
  std::atomic<bool> enabled_ = true;
  bool echo_ = false;
  std::mutex echoMutex_;
  SubscriptionId nextId_ = 1;
  std::vector<std::pair<SubscriptionId, Subscriber>> subscribers_;
};

const char* LogTypeName(LogType type);

// Shorthands for the current World's log.
void LogInfo(const std::string& message);
void LogWarning(const std::string& message);
void LogError(const std::string& message);
void LogAssertion(const std::string& message);
void LogException(const std::string& message, const std::string& stackTrace = {});
void LogException(const std::exception& error);

}  // namespace engine
