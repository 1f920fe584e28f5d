#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/math/rect.h"

namespace engine {

enum class RuntimePlatform { Android, IPhonePlayer };

// What the application knows of the device it runs on, one per World. Tests set the values;
// the executables take them from their options or the environment (FromEnvironment). The
// clipboard, the opened addresses, the low-memory handlers and the exit code are what the
// application did to the device.
struct DeviceValues {
  RuntimePlatform platform = RuntimePlatform::Android;
  // The system language as the engine's English name ("English", "ChineseSimplified",
  // "Unknown", ...); never empty.
  std::string systemLanguage = "Unknown";
  // The current region's two-letter code.
  std::string region = "US";

  // The screen in pixels and its density, and the part of it not covered by notches and system
  // bars (x and y from the bottom-left corner).
  int screenWidth = 1080;
  int screenHeight = 1920;
  float screenDpi = 420.0f;
  Rect safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};
  // The main display's native height in pixels; the screen may be scaled below it.
  int nativeDisplayHeight = 1920;
  // The part of the screen the on-screen keyboard covers, in screen pixels; empty when hidden.
  Rect softKeyboardArea;

  std::string deviceUniqueIdentifier = "tarnwick-device";
  // In megabytes.
  int systemMemorySize = 4096;

  std::string clipboard;
  // Every address the application asked the system to open, in order.
  std::vector<std::string> openedUrls;
  // Set once the application has ended its process.
  std::optional<std::int32_t> exitCode;

  // The system's low-memory notification: every added handler runs each time it is raised.
  void AddLowMemoryHandler(std::function<void()> handler);
  void RaiseLowMemory() const;

  // Values for this process, for what the environment can tell (the rest keep their defaults):
  // - systemLanguage: TARNWICK_SYSTEM_LANGUAGE when set, else the language of the POSIX locale
  //   (LC_ALL, LC_MESSAGES, LANG), else "Unknown";
  // - region: TARNWICK_REGION when set, else the locale's territory ("en_GB" gives "GB");
  // - deviceUniqueIdentifier: TARNWICK_DEVICE_ID when set, else the machine's identifier
  //   (/etc/machine-id);
  // - systemMemorySize: the machine's physical memory.
  static DeviceValues FromEnvironment();

 private:
  std::vector<std::function<void()>> lowMemoryHandlers_;
};

// The engine's name of the language of a POSIX locale text such as "zh_TW.UTF-8" or "de";
// "Unknown" for "C", "POSIX", an empty text and languages the engine has no name for.
std::string SystemLanguageOfLocale(std::string_view locale);
// The territory of a POSIX locale text ("pt_BR.UTF-8" gives "BR"); none when it names none.
std::optional<std::string> RegionOfLocale(std::string_view locale);

}  // namespace engine
