/*
 * Fills the build settings for SDK tests and searches the log when each test ends. The world and
 * the event log are members, so both are built before the constructor body sets any identifier.
 * TearDown reads the world's record of log lines while the world is still alive; lines a test
 * removed with ClearLogs() are not searched.
 */
#include "testing/sdk_test.h"

#include "engine/core/build_settings.h"
#include "shell/platform/sdk/sdk_settings.h"
#include "testing/files.h"

namespace testing {

using Game::SDK::SdkSettings;

SdkTest::SdkTest() {
  auto& settings = world->Service<engine::BuildSettings>();
  settings.Set(SdkSettings::kFacebookAppId, kFacebookAppId);
  settings.Set(SdkSettings::kAdjustAppToken, kAdjustAppToken);
  settings.Set(SdkSettings::kAdjustStartEventToken, kAdjustStartEventToken);
  settings.Set(SdkSettings::kAdjustDownloadAcceptedEventToken, kAdjustDownloadAcceptedEventToken);
  settings.Set(SdkSettings::kAdjustEnterGameEventToken, kAdjustEnterGameEventToken);
  settings.Set(SdkSettings::kReyunAppKey, kReyunAppKey);
  settings.Set(SdkSettings::kTapTapClientId, kTapTapClientId);
  settings.Set(SdkSettings::kAIHelpDomain, kAIHelpDomain);
  settings.Set(SdkSettings::kAIHelpAppId, kAIHelpAppId);
}

void SdkTest::TearDown() {
  // The Facebook app id and the AIHelp domain are not in this list, so log lines may contain them.
  const char* credentials[] = {kAdjustAppToken,
                               kAdjustStartEventToken,
                               kAdjustDownloadAcceptedEventToken,
                               kAdjustEnterGameEventToken,
                               kReyunAppKey,
                               kTapTapClientId,
                               kAIHelpAppId,
                               kSocialTokenText,
                               kStoreTokenText};
  for (const engine::LogEntry& entry : world.Logs()) {
    for (const char* credential : credentials) {
      // Matches a credential anywhere in the text. EXPECT lets the scan go on, so one run reports
      // every line that holds one.
      EXPECT_EQ(entry.message.find(credential), std::string::npos)
          << "a log line names a credential: " << entry.message;
      EXPECT_EQ(entry.stackTrace.find(credential), std::string::npos);
    }
  }
}

void SdkTest::SetVersion(const std::string& channel, const std::string& channelSub,
                         const std::string& gateway) {
  // The folder is whichever one streamingAssetsPath names at the time of the call. The gateway is
  // written both as a quoted string and as a bare table key, so it must be a valid Lua name:
  // "android" gives gateway = "android" and the entry android = { isDebug = true, }.
  WriteText(world->GetPaths().streamingAssetsPath + "/aa/version.txt",
            "VersionInfo = {\n channel = \"" + channel + "\",\n channel_sub = \"" + channelSub +
                "\",\n gateway = \"" + gateway + "\",\n gatelist = {\n  " + gateway +
                " = { isDebug = true, },\n },\n}\n");
}

}  // namespace testing
