// The resource manager's older path-based loads from Lua, on content packed with legacy bundles.
#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/files.h"
#include "testing/lua_test_state.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

class ResManagerLegacyFromLua : public ::testing::LuaTest {
 protected:
  ResManagerLegacyFromLua() {
    const auto source = world.Root() / "source";
    testing::WriteText(source / "Assets/Res/UI/bg.txt", "legacy");
    testing::WriteText(source / "Assets/Res/UI/Panel.prefab",
                       R"({"name": "Panel", "components": [], "children": []})");
    testing::WriteText(source / "Resources/Fallback/hello.txt", "built in");
    testing::WriteText(source / "pack.json", R"({"legacy": {"include": ["Assets/Res/**"]}})");
    testing::PackSourceAsApplication(world);
    Bind(&AddLuaHostBindings);
    EXPECT_EQ(Run("RM = Shell.Common.Utils.ResManager.Instance"), "");
  }

  testing::TestWorld world;
};

TEST_F(ResManagerLegacyFromLua, LoadsCopiesAndRunsTheRoutines) {
  EXPECT_EQ(Run(R"lua(
    assert(RM:Load("Assets/Res/UI/bg.txt").Name == "Assets/Res/UI/bg.txt")
    assert(RM:Load("") == nil)
    local copy = RM:LoadInstantiate("Assets/Res/UI/Panel.prefab")
    assert(copy ~= nil and copy.Name == "Panel(Clone)", copy and copy.Name)
    seen = {progress = 0}
    RM:LoadCoroutine("Assets/Res/UI/bg.txt", function(o) seen.coroutine = o.Name end)
    RM:LoadAsync("Fallback/hello", function(o) seen.async = o.Name end,
                 function(p) seen.progress = p end)
    RM:LoadAsync("Assets/Res/UI/bg.txt", function(o) seen.plain = o ~= nil end)
  )lua"),
            "");
  world.Step(8);
  EXPECT_EQ(Run(R"(
    assert(seen.coroutine == "Assets/Res/UI/bg.txt", seen.coroutine)
    assert(seen.async == "hello" and seen.progress == 1, seen.async)
    assert(seen.plain == true)
  )"),
            "");
  EXPECT_TRUE(world.Logged(engine::LogType::Error, "[GetAssetInfo Error]null _path name!!!"));
}

}  // namespace
}  // namespace Common::Utils
