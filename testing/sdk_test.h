#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/lua_event_log.h"
#include "testing/test_world.h"

namespace testing {

// A test of the SDK wrappers: a World whose build settings hold distinctive SDK identifiers,
// tokens and keys, a Lua event log, and at the end a scan of every log line of the test, which
// must name none of the credentials.
class SdkTest : public ::testing::Test {
 protected:
  static constexpr const char* kFacebookAppId = "fb-app-1234";
  static constexpr const char* kAdjustAppToken = "adjAppTok12x";
  static constexpr const char* kAdjustStartEventToken = "st4rt1";
  static constexpr const char* kAdjustDownloadAcceptedEventToken = "dwnl02";
  static constexpr const char* kAdjustEnterGameEventToken = "ent3r3";
  static constexpr const char* kReyunAppKey = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
  static constexpr const char* kTapTapClientId = "tapclient000000018";
  static constexpr const char* kAIHelpDomain = "support.tarnwick.test";
  static constexpr const char* kAIHelpAppId = "maker_platform_5f0c6a2e-8d1b-4c3a-9e7f-112233445566";
  // Credentials the tests hand to the stand-ins as the services' answers.
  static constexpr const char* kSocialTokenText = "EAAsocialSecretTokenText";
  static constexpr const char* kStoreTokenText = "storeSecretAccessToken";

  SdkTest();
  void TearDown() override;

  // Writes the packed version text with the channel, sub-channel and selected gateway entry.
  void SetVersion(const std::string& channel, const std::string& channelSub = "Default",
                  const std::string& gateway = "android");

  TestWorld world;
  LuaEventLog events{world};
};

}  // namespace testing
