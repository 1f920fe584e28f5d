#include <gtest/gtest.h>

#include "shell/foundation/persistent_key_store.h"
#include "shell/launcher/bind_launcher.h"
#include "shell/launcher/game_launcher.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Game {
namespace {

class GameLauncherLua : public testing::LuaTest {
 protected:
  GameLauncherLua() { Bind(&UIKit::AddLauncherLuaBindings); }

  testing::TestWorld world;
};

TEST_F(GameLauncherLua, ScriptsKeepValuesInTheKeyStoreAndReachTheRunningLauncher) {
  ASSERT_EQ(Run(R"(
    local L = Shell.Game.GameLauncher
    L.SavePersistentValue("tap_code", "7")
    L.SavePersistentValue("gone", "1")
    L.SavePersistentValue("gone", nil)
    L.Instance:Hide()
    L.Instance:Close()
  )"),
            "");
  EXPECT_EQ(PersistentKeyStore::ReadPersistentValue("tap_code"), "7");
  EXPECT_EQ(Eval<std::string>("Shell.Game.GameLauncher.ReadPersistentValue('gone')"), "0");
}

}  // namespace
}  // namespace Game
