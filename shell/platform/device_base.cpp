/*
 * Implements the device defaults that need the engine, reading or writing the DeviceValues of the
 * current World on each call. Without an override, UDID and IDFA are the same identifier.
 */
#include "shell/platform/device_base.h"

#include "engine/core/world.h"
#include "engine/device/device_values.h"

namespace Game::Plat {

namespace {

engine::DeviceValues& Values() { return engine::World::Current().Service<engine::DeviceValues>(); }

}  // namespace

void DeviceBase::CopyToClipboard(const std::string& text) { Values().clipboard = text; }

std::string DeviceBase::PasteFromClipboard() { return Values().clipboard; }

std::string DeviceBase::GetDeviceUDID() { return Values().deviceUniqueIdentifier; }

std::string DeviceBase::GetDeviceIDFA() { return Values().deviceUniqueIdentifier; }

std::int32_t DeviceBase::GetDeviceMemorySize() { return Values().systemMemorySize; }

void DeviceBase::RegisterLowMemHandler(std::function<void()> cb) {
  Values().AddLowMemoryHandler(std::move(cb));
}

std::int32_t DeviceBase::GetSoftKeyboardHeight() {
  const engine::DeviceValues& device = Values();
  if (device.screenHeight == 0) return 0;
  // Multiplying in 64 bits before dividing avoids both overflow and early rounding: a keyboard
  // height of 800.7 becomes 800, and 800 * 2400 / 1200 gives 1600.
  const auto keyboard = static_cast<std::int64_t>(device.softKeyboardArea.height);
  return static_cast<std::int32_t>(keyboard * device.nativeDisplayHeight / device.screenHeight);
}

}  // namespace Game::Plat
