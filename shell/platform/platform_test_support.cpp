/*
 * Prepares a test World's version text and Java bridge, and turns recorded Java calls into short
 * text for comparison. ScriptDelegate must run before the code under test calls the delegate; the
 * calls then collect in the bridge, where ShortCalls reads them in order.
 */
#include "shell/platform/platform_test_support.h"

#include <filesystem>
#include <sstream>
#include <stdexcept>

#include "engine/core/file_io.h"
#include "engine/core/world.h"
#include "shell/platform/android_device.h"

namespace Game::Plat {

// Writes aa/version.txt under the streaming assets, replacing an earlier one, so a test can pack
// another channel into the same World.
void PackChannel(engine::World& world, const std::string& channel, const std::string& sub) {
  const std::filesystem::path folder = world.GetPaths().streamingAssetsPath + "/aa";
  std::filesystem::create_directories(folder);
  engine::Status written = engine::WriteFileReplacing(
      folder / "version.txt",
      "VersionInfo = { channel = \"" + channel + "\", channel_sub = \"" + sub + "\", }");
  // A failed write stops the test here instead of letting it run on with the wrong channel.
  if (!written) throw std::runtime_error(written.error().message);
}

std::string Short(const engine::JavaCall& call) {
  std::ostringstream out;
  out << call;
  std::string text = out.str();
  const std::string prefix = std::string(Android::AndroidDevice::kDelegateClass) + ".";
  // Only the first occurrence is cut; a call on another class keeps its full name and so stands
  // out in the comparison.
  if (auto at = text.find(prefix); at != std::string::npos) text.erase(at, prefix.size());
  return text;
}

std::string ShortCalls(engine::JavaBridge& bridge) {
  std::string joined;
  for (const engine::JavaCall& call : bridge.Calls())
    joined += (joined.empty() ? "" : " | ") + Short(call);
  return joined;
}

void ScriptDelegate(engine::JavaBridge& bridge) {
  for (const char* method : {"init",
                             "getSysUdid",
                             "getOAID",
                             "getSoftKeyboardHeight",
                             "takePhotoUpload",
                             "pickPhotoUpload",
                             "GoogleLogin",
                             "SwitchAccount",
                             "CheckGooglePlayServicesAvailable",
                             "GoogleRequestReview",
                             "WechatLogin",
                             "WechatShare",
                             "IsEmulator",
                             "SetEvent",
                             "TouTiao_SetEvent",
                             "GetPushToken",
                             "sendMail",
                             "CheckNotification",
                             "ShowPrivacy",
                             "DouYinLogin",
                             "InitSDK"}) {
    bridge.Script(Android::AndroidDevice::kDelegateClass, method,
                  [](const engine::JavaCall& call) -> engine::JavaValue {
                    // The result type is what follows the closing bracket of the JNI signature:
                    // "(Z)I" gives "I" and so the answer 1600. Types not matched below, void among
                    // them, get null.
                    const std::string result = call.signature.substr(call.signature.find(')') + 1);
                    if (result == "Z") return false;
                    if (result == "I") return 1600;
                    if (result == "Ljava/lang/String;") return std::string("java");
                    return nullptr;
                  });
  }
}

}  // namespace Game::Plat
