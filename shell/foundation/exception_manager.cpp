#include "shell/foundation/exception_manager.h"

#include "engine/core/world.h"

namespace Common::Utils {

ExceptionManager::CallbackSlot& ExceptionManager::Slot() {
  return engine::World::Current().Service<CallbackSlot>();
}

void ExceptionManager::SetExceptionCallback(ExceptionCallback ac) {
  CallbackSlot& slot = Slot();
  slot.m_exceptionToLua = std::move(ac);
  slot.owner.reset();
}

void ExceptionManager::SetExceptionCallback(ExceptionCallback ac, std::weak_ptr<const void> owner) {
  CallbackSlot& slot = Slot();
  slot.m_exceptionToLua = std::move(ac);
  slot.owner = std::move(owner);
}

void ExceptionManager::OnEnable() {
  subscription_ = GetWorld().GetLog().Subscribe(
      [this](const std::string& message, const std::string& stackTrace, engine::LogType type) {
        HandleLog(message, stackTrace, type);
      });
}

void ExceptionManager::OnDisable() {
  GetWorld().GetLog().Unsubscribe(subscription_);
  subscription_ = 0;
}

void ExceptionManager::HandleLog(const std::string& logString, const std::string& stackTrace,
                                 engine::LogType type) {
  if (type == engine::LogType::Warning || type == engine::LogType::Log) return;
  CallbackSlot& slot = Slot();
  if (slot.delivering || !slot.m_exceptionToLua) return;
  if (slot.owner && slot.owner->expired()) {
    slot.m_exceptionToLua = nullptr;
    slot.owner.reset();
    return;
  }
  slot.delivering = true;
  ExceptionCallback callback = slot.m_exceptionToLua;  // the callback may replace itself
  GetWorld().Guarded([&] { callback(logString, stackTrace); });
  slot.delivering = false;
}

}  // namespace Common::Utils
