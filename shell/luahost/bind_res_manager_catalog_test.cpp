// The resource manager's catalog helpers from Lua, on packed content.
#include <gtest/gtest.h>

#include "engine/content/content_catalog.h"
#include "engine/content/pack/content_builder.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/foundation/game_define.h"
#include "shell/luahost/bind_luahost.h"
#include "testing/files.h"
#include "testing/lua_test_state.h"
#include "testing/test_world.h"

namespace Common::Utils {
namespace {

class ResManagerCatalogFromLua : public ::testing::LuaTest {
 protected:
  ResManagerCatalogFromLua() {
    testing::WriteText(world.Root() / "source/Assets/Scripts/Main.txt", "return 1");
    auto built = tarnwick::pack::BuildContent((world.Root() / "source").string(),
                                              (world.Root() / "out").string());
    EXPECT_TRUE(built) << built.error().message;
    world->GetPaths().streamingAssetsPath = (world.Root() / "out/app").string();
    Game::GameDefine::SetASSETS_CDN_URL("http://cdn.test");
    Common::Extend::CatalogEx::ResetTransformFunc();
    Bind(&AddLuaHostBindings);
    EXPECT_EQ(Run("RM = Shell.Common.Utils.ResManager"), "");
  }

  testing::TestWorld world;
};

TEST_F(ResManagerCatalogFromLua, TheLaunchersRoadRunsFromLua) {
  EXPECT_EQ(Run(R"(
    local me = RM.Instance
    seen = {}
    local init = me:AutoUpdateInitializeAsync("L", function(h) seen.init = h.IsDone end)
    assert(init.IsDone)
    local map = me:GetAssetBundleMap(nil)
    packed = map["scripts.bundle"].PrimaryKey
    folder = RM.CatalogCacheDataFolder
    local data = me:ALoadRuntimeData("L").Result
    remote = RM.AGetRemoteCatalogUrl(data)
    cached = RM.AGetCachedCatalogUrl(remote)
    local fetch = RM.CullAndConvertValidKeyList(init.Result)
    fetchKey = fetch[1].PrimaryKey
    bundles = #fetch[1].Dependencies
    size = me:GetDownloadSizeAsync(fetch, "L").Result
    byKey = me:GetDownloadSizeAsync({"Assets/Scripts/Main.txt"}, "L").Result
    clear = me:ClearDependencyCacheAsync(fetch)
  )"),
            "");
  world.Step();
  EXPECT_EQ(Run("assert(seen.init == true)"), "");
  EXPECT_EQ(Run("assert(packed:match('^scripts_%x+%.bundle$'), packed)"), "");
  EXPECT_EQ(Run("assert(folder == '{Engine.PersistentDataPath}/ContentCache/', folder)"), "");
  EXPECT_EQ(Run("assert(remote == 'http://cdn.test/catalog_1000.json', remote)"), "");
  EXPECT_EQ(Run("assert(cached:match('/ContentCache/catalog_1000.json$'), cached)"), "");
  EXPECT_EQ(Run("assert(fetchKey == 'Update Res' and bundles == 0)"), "");
  EXPECT_EQ(Run("assert(size == 0 and byKey == 0, tostring(size))"), "");
  EXPECT_EQ(Run("assert(not clear:IsValid())"), "");  // it released itself
}

}  // namespace
}  // namespace Common::Utils
