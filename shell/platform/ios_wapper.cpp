/*
 * Hands messages for one handler name to Lua as an event of two strings, the event's name and the
 * unchanged message, and refuses other handlers with false.
 */
#include "shell/platform/ios_wapper.h"

#include "shell/luahost/lua_manager.h"

namespace Game::Plat::IOS {

void IOSWapper::InitWapper() { engine::World::Current().GetLog().Info("IOSWapper InitWapper"); }

void IOSWapper::OnIOSMessage(const std::string& message) {
  Common::Utils::LuaManager::Instance().DispathcLuaEvent({std::string(kIOSMessageEvent), message});
}

bool IOSWapper::ReceiveMessage(std::string_view handler, const std::string& message) {
  if (handler != kMessageHandler) return false;
  OnIOSMessage(message);
  return true;
}

}  // namespace Game::Plat::IOS
