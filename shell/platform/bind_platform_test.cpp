/*
 * Runs Lua snippets against the platform bindings and checks that they reach the C++ facades and,
 * through them, the Java bridge. The fixture supplies build settings, a region and scripted Java
 * answers before binding. The last test needs no Lua and follows the application version into the
 * HTTP header table.
 */
#include "shell/platform/bind_platform.h"

#include <gtest/gtest.h>

#include "engine/core/build_settings.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "shell/content/http_manager.h"
#include "shell/platform/device_info.h"
#include "shell/platform/platform_test_support.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Game::Plat {
namespace {

class PlatformLuaTest : public testing::LuaTest {
 protected:
  PlatformLuaTest() {
    auto& settings = world->Service<engine::BuildSettings>();
    settings.Set("appVersion", "3.1.4");
    settings.Set("appIdentifier", "com.tarnwick.sample");
    world->Service<engine::DeviceValues>().region = "IR";
    ScriptDelegate(Bridge());
    Bind(&AddPlatformLuaBindings);
  }
  engine::JavaBridge& Bridge() { return world->Service<engine::JavaBridge>(); }

  testing::TestWorld world;
};

TEST_F(PlatformLuaTest, LuaReachesTheFacadesAndThroughThemTheDevice) {
  EXPECT_EQ(Eval<std::string>("Shell.Game.Plat.DeviceInfo.GetAppVersion()"), "3.1.4");
  EXPECT_EQ(Eval<std::string>("Shell.Game.Plat.DeviceInfo.GetAppBundleIdentifier()"),
            "com.tarnwick.sample");
  EXPECT_EQ(Eval<std::string>("Shell.Game.Plat.DeviceInfo.GetCountry()"), "IR");
  EXPECT_EQ(Eval<std::string>("Shell.Game.Plat.DeviceInfo.GetDeviceUDID()"), "java");
  EXPECT_EQ(Eval<std::string>("Shell.Game.Plat.DeviceUtil.Device:GetPushToken()"), "java");
  EXPECT_EQ(Eval<int>("Shell.Game.Plat.DeviceUtil.AppUpdateFlag()"), 1);
  // Drops the calls made so far, including those from making the device, so that only SetEvent
  // remains to compare. ShowPrivacy has no Java call on this channel and adds nothing to the text.
  Bridge().ClearCalls();
  ASSERT_EQ(Run("Shell.Game.Plat.DeviceUtil.SetEvent('finish_update_cdn_res_number')"), "");
  ASSERT_EQ(Run("Shell.Game.Plat.DeviceUtil.ShowPrivacy({'a', 'b'})"), "");
  EXPECT_EQ(ShortCalls(Bridge()),
            "static SetEvent(Ljava/lang/String;[Ljava/lang/String;[Ljava/lang/String;)V "
            "\"finish_update_cdn_res_number\", {}, {}");
  // A negative offset isn't kept: -5 reads back as 0.
  ASSERT_EQ(Run("Shell.Game.Plat.DeviceUtil.OffsetHeight = -5"), "");
  EXPECT_EQ(Eval<double>("Shell.Game.Plat.DeviceUtil.OffsetHeight"), 0.0);
  ASSERT_EQ(Run("Shell.Game.Plat.DeviceUtil.CopyToClipboard('code')"), "");
  EXPECT_EQ(world->Service<engine::DeviceValues>().clipboard, "code");
}

TEST_F(PlatformLuaTest, AJavaFailureRaisesALuaError) {
  // This second world has no scripted Java methods, and the calls after it go there instead of to
  // the fixture's world. Binding again is followed by a call that has to surface as Lua error
  // text, not as a C++ exception.
  testing::TestWorld unscripted;
  Bind(&AddPlatformLuaBindings);
  EXPECT_NE(Run("Shell.Game.Plat.DeviceUtil.IsEmulator()").find("java.lang.NoSuchMethodError"),
            std::string::npos);
}

// The hook and the version must both be set before the first HEADERS() call, which fills
// "clientv". The later change to 3.2.0 doesn't reach the table, which still says 3.1.4.
TEST(HttpManagerVersion, TheHeaderTableStartsWithTheInstalledVersionAndKeepsIt) {
  testing::TestWorld world;
  ConnectPlatform(world.World());
  auto& settings = world->Service<engine::BuildSettings>();
  settings.Set("appVersion", "3.1.4");
  EXPECT_EQ(Common::Utils::HTTPManager::HEADERS()->at("clientv"), DeviceInfo::GetAppVersion());
  EXPECT_EQ(Common::Utils::HTTPManager::HEADERS()->at("clientv"), "3.1.4");
  settings.Set("appVersion", "3.2.0");
  EXPECT_EQ(Common::Utils::HTTPManager::HEADERS()->at("clientv"), "3.1.4");
}

}  // namespace
}  // namespace Game::Plat
