#pragma once

#include <string>
#include <string_view>

#include "engine/device/message_router.h"
#include "shell/foundation/global_singleton.h"

namespace Game::Plat::IOS {

// The iOS counterpart of the Java message receiver: messages for the handler "OnIOSMessage" on
// "UGlobalGameObject" go to Lua. Nothing in the Android build creates it.
class IOSWapper : public Common::Template::UGlobalSingleton<IOSWapper>,
                  public engine::MessageReceiver {
  ENGINE_COMPONENT(IOSWapper)

 public:
  static constexpr const char* kMessageHandler = "OnIOSMessage";
  static constexpr const char* kIOSMessageEvent = "FS_ON_IOS_MSG";

  void InitWapper();
  void OnIOSMessage(const std::string& message);

  bool ReceiveMessage(std::string_view handler, const std::string& message) override;
};

}  // namespace Game::Plat::IOS
