#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/log.h"
#include "shell/foundation/global_singleton.h"

namespace Common::Utils {

// Passes the log's error, assertion and exception lines to one callback (the game's Lua
// function). Lines logged while the callback runs are not passed on again, so a callback that
// logs an error cannot loop.
class ExceptionManager : public Common::Template::UGlobalSingleton<ExceptionManager> {
  ENGINE_COMPONENT(ExceptionManager)

 public:
  using ExceptionCallback =
      std::function<void(const std::string& message, const std::string& stackTrace)>;

  // Replaces the callback; an empty one clears it. With an owner, the callback is dropped as
  // soon as the owner is gone (the Lua host passes its state's lifetime here, so a closed
  // state is never called).
  static void SetExceptionCallback(ExceptionCallback ac);
  static void SetExceptionCallback(ExceptionCallback ac, std::weak_ptr<const void> owner);

  void HandleLog(const std::string& logString, const std::string& stackTrace, engine::LogType type);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct CallbackSlot {
    ExceptionCallback m_exceptionToLua;
    std::optional<std::weak_ptr<const void>> owner;
    bool delivering = false;
  };
  static CallbackSlot& Slot();

  engine::Log::SubscriptionId subscription_ = 0;
};

}  // namespace Common::Utils
