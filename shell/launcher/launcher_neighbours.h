#pragma once

#include <string>
#include <vector>

// What the launcher asks of the device layer, the SDK manager and the global scheduler, in one
// place while those land beside it.
namespace Game::LauncherNeighbours {

std::string Country();
std::string InstalledAppVersion();
std::string AppIdentifier();
void ShowPrivacy(const std::vector<std::string>& texts);
void SetEvent(const std::string& eventName);
void InitSDK();
void TrackEvent(int trackType, const std::string& eventToken);
void OpenURL(const std::string& url);
// Creates the global scheduler on first use and resets it: drops unstarted queued loads and
// loads the launcher texts of the device's language.
void ResetScheduler();

}  // namespace Game::LauncherNeighbours
