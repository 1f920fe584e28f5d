#pragma once

#include <optional>
#include <string>

#include "shell/foundation/singleton.h"

namespace Game::SDK {

// The SDK kinds, passed as plain integers.
enum class SDK : int { Invalid = 0, Facebook = 1, FireBase = 2, Adjust = 13, TapTap = 14 };

// Starts the SDKs of the build's channel once and routes the scripts' logins, logouts, shares
// and tracked events to the SDK of the given kind; other kinds are ignored.
class SDKManager : public Common::Template::Singleton<SDKManager> {
 public:
  void InitAll();
  void Login(int loginType);
  void LogOut(int logOutType);
  void Share(int sharetype, const std::optional<std::string>& uri, const std::string& title,
             const std::string& desc, const std::optional<std::string>& picUri);
  void TrackEvent(int trackType, const std::string& eventName);
  void OnApplicationPause(bool pauseStatus);

  bool m_enableFacebook = false;
  bool m_enableFirebase = false;
  bool m_enableAdjust = false;

 protected:
  void Init() override {}

 private:
  friend class Common::Template::Singleton<SDKManager>;
  SDKManager() = default;
};

}  // namespace Game::SDK
