#include "shell/launcher/game_scheduler.h"

#include "engine/core/world.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/localization_manager.h"
#include "shell/platform/device_util.h"
#include "shell/platform/sdk/sdk_manager.h"

namespace Game {

void GameScheduler::Init() {
  // A device or SDK start that fails is logged and leaves the other start and the per-frame work
  // running: without the queue pump no content would ever load.
  engine::World& world = engine::World::Current();
  world.Guarded([] { Plat::DeviceUtil::Init(); });
  world.Guarded([] { SDK::SDKManager::Instance().InitAll(); });
  Initialize = true;
}

void GameScheduler::Update() {
  if (!Initialize) return;
  Plat::DeviceUtil::UpdateSoftKeyboard();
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
