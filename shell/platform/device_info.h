#pragma once

#include <string>

namespace Game::Plat {

// Static getters of device and application information.
class DeviceInfo {
 public:
  DeviceInfo() = delete;

  static std::string GetDeviceUDID();
  static std::string GetDeviceIDFA();
  // The installed application's version and identifier, from the build settings ("" without).
  static std::string GetAppVersion();
  static std::string GetResVersion();
  // The current region's two-letter code.
  static std::string GetCountry();
  static std::string GetAppBundleIdentifier();
};

}  // namespace Game::Plat
