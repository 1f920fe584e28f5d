#pragma once

#include <string>
#include <string_view>

namespace engine {

// What the application knows of the device it runs on. Tests set the values; the executables
// take them from their options or the environment (FromEnvironment).
struct DeviceValues {
  // The system language as the engine's English name ("English", "ChineseSimplified",
  // "Unknown", ...); never empty.
  std::string systemLanguage = "Unknown";

  // Values for this process: TARNWICK_SYSTEM_LANGUAGE when set, else the language of the POSIX
  // locale (LC_ALL, LC_MESSAGES, LANG), else "Unknown".
  static DeviceValues FromEnvironment();
};

// The engine's name of the language of a POSIX locale text such as "zh_TW.UTF-8" or "de";
// "Unknown" for "C", "POSIX", an empty text and languages the engine has no name for.
std::string SystemLanguageOfLocale(std::string_view locale);

}  // namespace engine
