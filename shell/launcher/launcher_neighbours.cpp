#include "shell/launcher/launcher_neighbours.h"

#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/localization_manager.h"

namespace Game::LauncherNeighbours {

namespace {

std::string Setting(const char* key) {
  return engine::World::Current().Service<engine::BuildSettings>().Text(key).value_or("");
}

}  // namespace

std::string Country() { return ""; }
std::string InstalledAppVersion() { return Setting("appVersion"); }
std::string AppIdentifier() { return Setting("appIdentifier"); }
void ShowPrivacy(const std::vector<std::string>&) {}
void SetEvent(const std::string&) {}
void InitSDK() {}
void TrackEvent(int, const std::string&) {}
void OpenURL(const std::string&) {}

void ResetScheduler() {
  Common::Utils::ResManager::Instance().Reset();
  UIKit::LocalizationManager::Instance().SwitchLanguage(GameDefine::FullLanguage(), nullptr);
}

}  // namespace Game::LauncherNeighbours
