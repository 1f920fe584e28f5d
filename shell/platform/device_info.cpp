/*
 * Answers questions about the device and the installed build by asking whoever holds the value:
 * DeviceUtil for identifiers, the build settings for version and bundle name, the device values
 * for the region. It keeps no copies.
 */
#include "shell/platform/device_info.h"

#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "shell/foundation/game_define.h"
#include "shell/platform/device_util.h"

namespace Game::Plat {

namespace {

// A missing setting yields "", so callers can't tell it from one set to empty text.
std::string BuildSetting(const char* key) {
  return engine::World::Current().Service<engine::BuildSettings>().Text(key).value_or("");
}

}  // namespace

std::string DeviceInfo::GetDeviceUDID() { return DeviceUtil::GetDeviceUDID(); }

std::string DeviceInfo::GetDeviceIDFA() { return DeviceUtil::GetDeviceIDFA(); }

std::string DeviceInfo::GetAppVersion() { return BuildSetting("appVersion"); }

std::string DeviceInfo::GetResVersion() { return GameDefine::VersionInfo::ResVer(); }

std::string DeviceInfo::GetCountry() {
  return engine::World::Current().Service<engine::DeviceValues>().region;
}

std::string DeviceInfo::GetAppBundleIdentifier() { return BuildSetting("appIdentifier"); }

}  // namespace Game::Plat
