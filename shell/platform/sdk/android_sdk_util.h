#pragma once

#include <string>

namespace Game::SDK {

// The Bilibili channel's login, logout and role notices: static calls of the application's
// Java class "com.utils.sdk.SDKHelp". A failure of the Java side reaches the caller.
class AndroidSdkUtil {
 public:
  static constexpr const char* kSdkClassName = "com.utils.sdk.SDKHelp";

  AndroidSdkUtil() = delete;

  static void Bilibili_Login();
  static void Bilibili_Logout();
  static void Bilibili_NotifyZone(const std::string& roleID, const std::string& roleName);
  static void Bilibili_CreateRole(const std::string& roleID, const std::string& roleName);
};

}  // namespace Game::SDK
