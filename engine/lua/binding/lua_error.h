#pragma once

#include <stdexcept>
#include <string>

namespace engine::lua {

// A Lua error that reached C++: what() is the message, Traceback() the Lua stack at the point
// of the error ("stack traceback:\n..."), empty when none was taken.
class LuaError : public std::runtime_error {
 public:
  LuaError(const std::string& message, std::string traceback)
      : std::runtime_error(message), traceback_(std::move(traceback)) {}

  // Splits the text that MessageHandler produces into message and traceback.
  static LuaError FromHandled(const std::string& text);

  const std::string& Traceback() const { return traceback_; }

 private:
  std::string traceback_;
};

}  // namespace engine::lua
