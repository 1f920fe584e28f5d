#pragma once

#include <string>
#include <string_view>

#include "engine/math/rect.h"

namespace engine {

// What the application knows of the device it runs on. Tests set the values; the executables
// take them from their options or the environment (FromEnvironment).
struct DeviceValues {
  // The system language as the engine's English name ("English", "ChineseSimplified",
  // "Unknown", ...); never empty.
  std::string systemLanguage = "Unknown";
  // The screen in pixels, and the part of it not covered by notches and system bars (x and y
  // from the bottom-left corner).
  int screenWidth = 1080;
  int screenHeight = 1920;
  Rect safeArea{0.0f, 0.0f, 1080.0f, 1920.0f};

  // Values for this process: TARNWICK_SYSTEM_LANGUAGE when set, else the language of the POSIX
  // locale (LC_ALL, LC_MESSAGES, LANG), else "Unknown".
  static DeviceValues FromEnvironment();
};

// The engine's name of the language of a POSIX locale text such as "zh_TW.UTF-8" or "de";
// "Unknown" for "C", "POSIX", an empty text and languages the engine has no name for.
std::string SystemLanguageOfLocale(std::string_view locale);

}  // namespace engine
