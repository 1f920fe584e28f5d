#pragma once

#include <string>
#include <string_view>

namespace engine {

class World;

// A component that takes string messages by handler name (the Java side's messages to a
// named scene object). Mix it into the component class.
class MessageReceiver {
 public:
  virtual ~MessageReceiver() = default;
  // Runs the handler of that name with the message; false when there is no such handler.
  virtual bool ReceiveMessage(std::string_view handler, const std::string& message) = 0;
};

// Delivers a string message to a named handler on a named scene object, on the main thread.
// A World service.
class MessageRouter {
 public:
  explicit MessageRouter(World& world) : world_(world) {}

  // From any thread. At the start of the next frame the message reaches every component of the
  // active scene object of that name that has the handler; a missing object or handler is
  // logged as a warning.
  void Send(std::string objectName, std::string handler, std::string message);

 private:
  void Deliver(const std::string& objectName, const std::string& handler,
               const std::string& message);

  World& world_;
};

}  // namespace engine
