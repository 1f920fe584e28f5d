/*
 * Links the game with the Android activity in both directions. InitWapper hands the activity a
 * listener bound to the current World; ReceiveMessage takes string messages for its one handler
 * and passes them on, either to the stored privacy consent or to Lua as an event.
 */
#include "shell/platform/android_wapper.h"

#include <memory>

#include "engine/device/java_bridge.h"
#include "shell/foundation/persistent_key_store.h"
#include "shell/luahost/lua_manager.h"
#include "shell/platform/activity_listener.h"
#include "shell/platform/privacy_consent.h"

namespace Game::Plat::Android {

void AndroidWapper::InitWapper() {
  engine::JavaClass player(engine::JavaBridge::kPlayerClass);
  auto activity = player.GetStatic<std::shared_ptr<engine::JavaObject>>(
      engine::JavaBridge::kCurrentActivityField);
  activity->Call(engine::JavaBridge::kSetListener,
                 std::make_shared<ActivityListener>(engine::World::Current()));
  engine::World::Current().GetLog().Info("AndroidWapper InitWapper");
}

void AndroidWapper::OnAndroidMessage(const std::string& message) {
  if (message != "privacy") {
    Common::Utils::LuaManager::Instance().DispathcLuaEvent(
        {std::string(kAndroidMessageEvent), message});
    return;
  }
  // Stored first, so a restart during the resumed start-up finds the consent.
  PersistentKeyStore::SavePersistentValue("app_agreen", "1");
  auto& consent = engine::World::Current().Service<PrivacyConsent>();
  if (!consent.launcherWaiting || !consent.resumeLauncher) return;
  // Cleared before the callback runs, so a second "privacy" message, even one handled during the
  // resume, finds no launcher waiting and can't start it twice.
  consent.launcherWaiting = false;
  consent.resumeLauncher();
}

bool AndroidWapper::ReceiveMessage(std::string_view handler, const std::string& message) {
  if (handler != kMessageHandler) return false;
  OnAndroidMessage(message);
  return true;
}

}  // namespace Game::Plat::Android
