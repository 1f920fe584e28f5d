// The resource manager's synchronous loads, load routines, sprite atlases and scenes from Lua, on
// packed content.
#include <gtest/gtest.h>

#include "shell/content/catalog/catalog_ex.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/files.h"
#include "testing/lua_test_state.h"
#include "testing/packed_application.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

class ResManagerSyncFromLua : public ::testing::LuaTest {
 protected:
  ResManagerSyncFromLua() {
    const auto source = world.Root() / "source";
    testing::WriteText(source / "Assets/Text/Hello.txt", "hello");
    testing::WriteText(source / "Assets/Maps/Battle.scene", R"({"roots": [{"name": "Map"}]})");
    world->GetScenes().RegisterScene("Lobby", [] {});
    testing::WriteText(source / "Assets/Res/SpriteAltas/Main.spriteatlas",
                       R"({"tag": "Main", "sprites": []})");
    testing::WriteText(source / "Assets/UI/Panel.prefab",
                       R"({"name": "Panel", "components": [], "children": []})");
    testing::PackSourceAsApplication(world);
    Common::Extend::CatalogEx::Init();
    Bind(&AddLuaHostBindings);
    EXPECT_EQ(Run("RM = Shell.Common.Utils.ResManager.Instance"), "");
  }

  testing::TestWorld world;
};

TEST_F(ResManagerSyncFromLua, CopiesAtOnceAndRunsTheRoutinesOnTheGlobalHost) {
  EXPECT_EQ(Run(R"(
    local parent = Shell.Engine.SceneObject.Create("Parent"):GetTransform()
    local copy = RM:AInstantiateSyncEx("Assets/UI/Panel.prefab", parent)
    assert(copy:GetTransform().Parent == parent and parent.ChildCount == 1)
    assert(RM:AInstantiateSyncEx("Assets/Missing.prefab") == nil)
    seen = {}
    RM:ALoadSync("Assets/Text/Hello.txt", function(o) seen.load = o.Name end, "R")
    RM:AInstantiateSync("Assets/UI/Panel.prefab", function(o) seen.instance = o end, "R")
    RM:AInstantiateObjectSync("Assets/UI/Panel.prefab", function(o) seen.copy = o end)
  )"),
            "");
  world.Step(5);
  EXPECT_EQ(Run("assert(seen.load == 'Assets/Text/Hello.txt', seen.load)"), "");
  EXPECT_EQ(Run("assert(seen.instance ~= nil and seen.copy ~= nil)"), "");
}

TEST_F(ResManagerSyncFromLua, LoadsAtlasesEitherWayAndSetsTheLowLevel) {
  EXPECT_EQ(Run(R"(
    assert(RM.Sync == true and RM.LowQualityAtlasQualityLevel == 1)
    RM:SetLowSpriteAtlasQualityLevel(-1)
    assert(RM.LowQualityAtlasQualityLevel == -1)
    tags = {}
    RM:LoadSpriteAtlas(function(a) tags[#tags + 1] = a.Tag .. a.SpriteCount end, "Main")
    RM.Sync = false
    RM:LoadSpriteAtlas(function(a) tags[#tags + 1] = a.Tag end, "Main")
    RM:PreloadSpriteAltas("Main")
    RM:OnUpdate()
    exists = Shell.Common.Utils.ResManager.AssetExists("Assets/Res/SpriteAltas/Main.spriteatlas")
  )"),
            "");
  world.Step(3);
  EXPECT_EQ(Run("assert(tags[1] == 'Main0' and tags[2] == 'Main' and exists, tags[1])"), "");
}

TEST_F(ResManagerSyncFromLua, ScenesLoadAndUnloadFromLua) {
  EXPECT_EQ(Run(R"(
    seen = {}
    lobby = RM:LoadInBuildSceneAsync("Lobby", 1, function(op) seen.lobby = op.IsDone end)
    assert(lobby:IsValid() and not lobby.IsDone)
    assert(not RM:LoadInBuildSceneAsync("Nowhere", 0):IsValid())
    map = RM:ALoadSceneAsync("Assets/Maps/Battle.scene", 1, true, 100)
  )"),
            "");
  world.Step(3);
  EXPECT_EQ(Run(R"(
    assert(seen.lobby == true and map.IsDone)
    assert(RM:UnloadSceneAsync(map, true):IsValid())
    RM:UnloadInBuildSceneAsync("Lobby")
  )"),
            "");
  world.Step(3);
  EXPECT_FALSE(world->GetScenes().GetSceneByName("Lobby"));
  EXPECT_FALSE(world->GetScenes().GetSceneByName("Assets/Maps/Battle.scene"));
}

}  // namespace
}  // namespace Common::Utils
