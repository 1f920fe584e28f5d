#pragma once

#include <string>
#include <string_view>

#include "engine/device/message_router.h"
#include "shell/foundation/global_singleton.h"

namespace Game::Plat::Android {

// Installs the activity listener and takes the Java side's string messages, which arrive for
// the handler "OnAndroidMessage" on "UGlobalGameObject".
class AndroidWapper : public Common::Template::UGlobalSingleton<AndroidWapper>,
                      public engine::MessageReceiver {
  ENGINE_COMPONENT(AndroidWapper)

 public:
  static constexpr const char* kMessageHandler = "OnAndroidMessage";
  static constexpr const char* kAndroidMessageEvent = "FS_ON_ANDROID_MSG";

  void InitWapper();
  // "privacy" stores the consent, then resumes a launcher that waits for it; every other
  // message goes to Lua.
  void OnAndroidMessage(const std::string& message);

  bool ReceiveMessage(std::string_view handler, const std::string& message) override;
};

}  // namespace Game::Plat::Android
