/*
 * Forwards launcher requests to the services of the current world: version and identifier come
 * from the build settings, event tracking goes to the SDK manager and the reset to the scheduler.
 */
#include "shell/launcher/launcher_neighbours.h"

#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "shell/launcher/game_scheduler.h"
#include "shell/platform/sdk/sdk_manager.h"

namespace Game::LauncherNeighbours {

namespace {

// A key without a text setting gives an empty string instead of an error.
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
void TrackEvent(int trackType, const std::string& eventToken) {
  SDK::SDKManager::Instance().TrackEvent(trackType, eventToken);
}
void OpenURL(const std::string&) {}

void ResetScheduler() { GameScheduler::Instance().Reset(); }

}  // namespace Game::LauncherNeighbours
