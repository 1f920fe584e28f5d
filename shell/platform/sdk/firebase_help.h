#pragma once

#include <optional>
#include <string>

namespace Game::SDK {

// The analytics and crash-reporting facade: its SDK operations do nothing in this build; it
// keeps two number-format tests.
class FirebaseHelp {
 public:
  FirebaseHelp() = delete;

  static void Start() {}
  static void InitAnalytics() {}
  static void InitCrashlytics() {}
  static void SetUserID(const std::string&) {}
  static void AnalyticsAddEventParam(const std::string&, const std::string&) {}
  static void AnalyticsLogEvent(const std::string&, const std::string&, const std::string&) {}
  static void DebugLog(const std::string& s);

  // At most 8 characters (UTF-16 units), all decimal digits; the empty text counts.
  static bool IsInteger(const std::optional<std::string>& s);
  // Digits, a point, digits.
  static bool IsNumber(const std::optional<std::string>& s);
};

}  // namespace Game::SDK
