#include "shell/launcher/game_scheduler.h"

#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/localization_manager.h"
#include "shell/platform/sdk/sdk_manager.h"

namespace Game {

void GameScheduler::Init() {
  SDK::SDKManager::Instance().InitAll();
  Initialize = true;
}

void GameScheduler::Update() {
  if (!Initialize) return;
  Common::Utils::ResManager::Instance().OnUpdate();
}

void GameScheduler::OnApplicationPause(bool paused) {
  SDK::SDKManager::Instance().OnApplicationPause(paused);
}

void GameScheduler::Reset() {
  Common::Utils::ResManager::Instance().Reset();
  UIKit::LocalizationManager::Instance().SwitchLanguage(GameDefine::FullLanguage(), nullptr);
}

// Replaces the base's quit handling, which would clear the instance.
void GameScheduler::OnApplicationQuit() { Reset(); }

void GameScheduler::OnDestroy() { Reset(); }

}  // namespace Game
