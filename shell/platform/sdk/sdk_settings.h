#pragma once

#include <string>

namespace Game::SDK {

// The build settings of the outside-service SDKs. Tokens and keys are credentials and are never
// logged; of the identifiers only the social app id appears in a log line.
struct SdkSettings {
  static constexpr const char* kFacebookAppId = "facebookAppId";
  static constexpr const char* kAdjustAppToken = "adjustAppToken";
  static constexpr const char* kAdjustStartEventToken = "adjustStartEventToken";
  static constexpr const char* kAdjustDownloadAcceptedEventToken =
      "adjustDownloadAcceptedEventToken";
  static constexpr const char* kAdjustEnterGameEventToken = "adjustEnterGameEventToken";
  static constexpr const char* kReyunAppKey = "reyunAppKey";
  static constexpr const char* kTapTapClientId = "tapTapClientId";
  static constexpr const char* kAIHelpDomain = "aihelpDomain";
  static constexpr const char* kAIHelpAppId = "aihelpAppId";

  // The current World's setting, or "" when the build has none.
  static std::string Text(const char* key);
};

}  // namespace Game::SDK
