#include "shell/foundation/game_define.h"

#include <gtest/gtest.h>

#include "engine/content/content_catalog.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/resources.h"
#include "engine/core/build_settings.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/device/device_values.h"
#include "shell/foundation/lua_text_table.h"
#include "testing/files.h"
#include "testing/test_world.h"

namespace Game {
namespace {

using VI = GameDefine::VersionInfo;
using Strings = std::vector<std::string>;

void SetGatewayLists(testing::TestWorld& world) {
  auto& settings = world->Service<engine::BuildSettings>();
  settings.Set("arrDevCDN", Strings{"http://dev/update_addr?"});
  settings.Set("arrPubCDN", Strings{"http://p1/update_addr?", "http://p2/update_addr?"});
  settings.Set("arrMidCDN", Strings{"http://mid/update_addr?"});
  settings.Set("arrMyketCDN", Strings{"http://myket/update_addr?"});
}

void Pack(testing::TestWorld& world, const std::string& text) {
  testing::WriteText(world->GetPaths().streamingAssetsPath + "/aa/version.txt", text);
}

// A packed text with one gateway entry "g" holding `entry`.
void PackWithGateway(testing::TestWorld& world, const std::string& top, const std::string& entry) {
  Pack(world, "VersionInfo = {\n" + top + "\n gateway = \"g\",\n gatelist = {\n  g = {" + entry +
                  "},\n },\n}\n");
}

class GameDefineTest : public ::testing::Test {
 protected:
  GameDefineTest() { SetGatewayLists(world); }
  void Pack(const std::string& text) { Game::Pack(world, text); }
  testing::TestWorld world;
};

void ExpectDefaults() {
  EXPECT_EQ(VI::Channel(), "Default");
  EXPECT_EQ(VI::ChannelSub(), "Default");
  EXPECT_EQ(VI::AppVer(), "1.2.9");
  EXPECT_EQ(VI::AppVerCode(), "1");
  EXPECT_EQ(VI::LocVer(), std::nullopt);
  EXPECT_EQ(VI::ResVer(), "1047");
  EXPECT_EQ(VI::Date(), std::nullopt);
  EXPECT_EQ(VI::CurGateway(), std::nullopt);
  EXPECT_EQ(VI::Gatelist(), nullptr);
  EXPECT_EQ(VI::CurGateServer(), nullptr);
  EXPECT_FALSE(VI::EnableUpdate());
  EXPECT_EQ(VI::IOSAppID(), "");
  EXPECT_EQ(VI::NewVer(), "1.1.9");
  EXPECT_EQ(VI::SerVer(), std::nullopt);
  EXPECT_TRUE(VI::ClearCache());
  EXPECT_TRUE(VI::CustomDownloader());
  EXPECT_FALSE(VI::EnableIOSCheck());
  EXPECT_TRUE(VI::IsDebug());
  EXPECT_EQ(VI::Locale(), "cn_dev");
  EXPECT_EQ(VI::Device(), "iphone");
  EXPECT_EQ(VI::Platform(), "uqa");
  EXPECT_EQ(GameDefine::CDN(), Strings{"http://dev/update_addr?"});
  EXPECT_FALSE(GameDefine::IsTapTapVersion());
}

TEST_F(GameDefineTest, WithoutAPackedTextEveryKeyTakesItsDefaultAndOneWarningIsLogged) {
  ExpectDefaults();
  EXPECT_EQ(VI::SrcStr(), std::nullopt);
  EXPECT_EQ(world.Messages(engine::LogType::Warning).size(), 1u);
}

TEST_F(GameDefineTest, ATextTheReaderRejectsCountsAsMissingAndIsTriedAgain) {
  Pack("abc");
  ExpectDefaults();
  EXPECT_EQ(VI::SrcStr(), "abc");
  Pack("VersionInfo = { channel = \"Tap\", }");
  EXPECT_EQ(VI::Channel(), "Tap");
}

TEST_F(GameDefineTest, PackedKeysAreReadAndParsedOnce) {
  Pack(
      "VersionInfo = { channel = \"Russia\", app_ver = \"2.0.1\", app_ver_code = 7, min_ver = "
      "\"1.0\", res_ver = 1100, date = \"2026-01-01\", enable_update = true, iOSAppID = 99, }");
  EXPECT_EQ(VI::AppVer(), "2.0.1");
  EXPECT_EQ(VI::AppVerCode(), "7");
  EXPECT_EQ(VI::LocVer(), "1.0");
  EXPECT_EQ(VI::ResVer(), "1100");
  EXPECT_EQ(VI::Date(), "2026-01-01");
  EXPECT_TRUE(VI::EnableUpdate());
  EXPECT_EQ(VI::IOSAppID(), "99");
  EXPECT_TRUE(GameDefine::IsRussiaVersion());
  Pack("VersionInfo = { channel = \"Tap\", }");
  EXPECT_EQ(VI::Channel(), "Russia");
}

TEST_F(GameDefineTest, GatewayEntryFlagsAndTheGatewayList) {
  struct Case {
    const char* top;
    const char* entry;
    bool debug;
    Strings cdn;
  };
  const Case cases[] = {
      {"", "isDebug = true, locale = \"en\",", true, {"http://dev/update_addr?"}},
      {"", "isDebug = \"True\",", false, {"http://p1/update_addr?", "http://p2/update_addr?"}},
      {"", "locale = \"en\",", true, {"http://dev/update_addr?"}},
      {"channel = \"middleeast\",", "isDebug = false,", false, {"http://mid/update_addr?"}},
      {"channel = \"Myket\",", "isDebug = false,", false, {"http://myket/update_addr?"}},
  };
  for (const Case& c : cases) {
    testing::TestWorld fresh;
    SetGatewayLists(fresh);
    PackWithGateway(fresh, c.top, c.entry);
    EXPECT_EQ(VI::IsDebug(), c.debug) << c.top << c.entry;
    EXPECT_EQ(GameDefine::CDN(), c.cdn) << c.top << c.entry;
  }
}

TEST_F(GameDefineTest, GatewayEntryValuesAndMissingEntries) {
  PackWithGateway(world, "", "locale = \"en_us\", device = \"android\", platform = \"gp\",");
  EXPECT_EQ(VI::CurGateway(), "g");
  ASSERT_NE(VI::Gatelist(), nullptr);
  EXPECT_EQ(VI::Locale(), "en_us");
  EXPECT_EQ(VI::Device(), "android");
  EXPECT_EQ(VI::Platform(), "gp");

  testing::TestWorld unnamed;
  Game::Pack(unnamed, "V = { gateway = \"other\", gatelist = { g = { isDebug = false, }, }, }");
  EXPECT_EQ(VI::CurGateServer(), nullptr);
  EXPECT_TRUE(VI::IsDebug());
}

TEST_F(GameDefineTest, ChannelTests) {
  Pack("VersionInfo = { channel = \"Tap\", channel_sub = \"DouYin\", }");
  EXPECT_TRUE(GameDefine::IsTapTapVersion());
  EXPECT_TRUE(GameDefine::IsDouYinVersion());
  EXPECT_FALSE(GameDefine::IsMidVersion());
  EXPECT_FALSE(GameDefine::IsMyketVersion());
  EXPECT_FALSE(GameDefine::IsRussiaVersion());
}

TEST_F(GameDefineTest, ServerCopyWinsOnceSetAndIsParsedOnce) {
  Pack("VersionInfo = { res_ver = 1100, date = \"d1\", }");
  EXPECT_EQ(VI::ResVer(), "1100");
  EXPECT_TRUE(VI::CustomDownloader());
  VI::TarStr() =
      "VersionInfo = { res_ver = 1200, app_ver = \"3.0\", min_ver = \"2.0\", custom_downloader = "
      "false, clear_cache = \"TRUE\", enable_ios_check = true, }";
  EXPECT_EQ(VI::ResVer(), "1200");
  EXPECT_EQ(VI::Date(), "d1");
  EXPECT_EQ(VI::NewVer(), "3.0");
  EXPECT_EQ(VI::SerVer(), "2.0");
  EXPECT_FALSE(VI::CustomDownloader());
  EXPECT_FALSE(VI::ClearCache());
  EXPECT_TRUE(VI::EnableIOSCheck());
  VI::TarStr() = "VersionInfo = { res_ver = 1300, }";
  EXPECT_EQ(VI::ResVer(), "1200");
}

TEST_F(GameDefineTest, ServerCopyWithoutResVerKeepsThePackedOne) {
  Pack("VersionInfo = { res_ver = 1100, }");
  VI::TarStr() = "VersionInfo = { app_ver = \"3.0\", }";
  EXPECT_EQ(VI::ResVer(), "1100");
}

TEST_F(GameDefineTest, Languages) {
  struct Case {
    const char* channel;
    const char* system;
    const char* simple;
    const char* full;
  };
  const Case cases[] = {
      {"Default", "Chinese", "cn", "ChineseSimplified"},
      {"Default", "ChineseTraditional", "tc", "ChineseTraditional"},
      {"Default", "Unknown", "en", "English"},
      {"Default", "Portuguese", "pg", "Portuguese"},
      {"Myket", "English", "en", "Iran"},
      {"middleeast", "German", "fa", "Iran"},
  };
  for (const Case& c : cases) {
    testing::TestWorld fresh;
    Game::Pack(fresh, std::string("V = { channel = \"") + c.channel + "\", }");
    fresh->Service<engine::DeviceValues>().systemLanguage = c.system;
    EXPECT_EQ(GameDefine::SimpleLanguage(), c.simple) << c.channel << " " << c.system;
    EXPECT_EQ(GameDefine::FullLanguage(), c.full) << c.channel << " " << c.system;
  }
  EXPECT_EQ(GameDefine::LANGUAGE_AERA_FULL_NAME().size(), 19u);
  EXPECT_EQ(GameDefine::LANGUAGE_AERA_FULL_NAME().begin()->first, "cn");
  EXPECT_EQ(std::prev(GameDefine::LANGUAGE_AERA_FULL_NAME().end())->second, "Iran");
}

TEST_F(GameDefineTest, PathsAndTheContentServerAddress) {
  const std::string persistent = world->GetPaths().persistentDataPath;
  EXPECT_EQ(GameDefine::ASSET_CACHED_PATH(), persistent + "/ContentCache");
  EXPECT_EQ(GameDefine::ASSET_VERSION_INFO(), persistent + "/version.txt");
  EXPECT_EQ(GameDefine::ASSET_LUA_MAP_FILES(), persistent + "/LuaMapFile.txt");
  EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), "");
  GameDefine::SetASSETS_CDN_URL("http://cdn.test/res");
  EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), "http://cdn.test/res");
  engine::ResourceLocation location("k", "{Game.GameDefine.ASSETS_CDN_URL}/ui.bundle", "p",
                                    "Object");
  EXPECT_EQ(world->Service<engine::ContentCatalog>().TransformInternalId(location),
            "http://cdn.test/res/ui.bundle");
}

TEST_F(GameDefineTest, UICanvasPrefersAnActiveSceneObjectAndKeepsIt) {
  engine::Ref<engine::SceneObject> existing = engine::SceneObject::Create("UICanvas");
  engine::Ref<engine::SceneObject> canvas = GameDefine::UICanvas();
  EXPECT_EQ(canvas, existing);
  EXPECT_TRUE(canvas->KeptAcrossSceneLoads());
  EXPECT_EQ(GameDefine::UICanvas(), existing);
}

TEST_F(GameDefineTest, UICanvasIsMadeFromTheBuiltInTemplateAtTheRoot) {
  engine::Ref<engine::SceneObject> root = engine::SceneObject::CreateTemplate("Canvas(template)");
  root->GetTransform().SetLocalPosition({1, 2, 3});
  root->GetTransform().SetLocalScale({2, 2, 2});
  world->Service<engine::Resources>().Register(
      "Prefabs/UICanvas", std::make_shared<engine::PrefabAsset>("UICanvas", root));
  engine::Ref<engine::SceneObject> canvas = GameDefine::UICanvas();
  ASSERT_NE(canvas, nullptr);
  EXPECT_EQ(canvas->Name(), "UICanvas");
  EXPECT_TRUE(canvas->KeptAcrossSceneLoads());
  EXPECT_EQ(canvas->GetTransform().LocalPosition(), engine::Vector3::zero);
  EXPECT_EQ(canvas->GetTransform().LocalScale(), engine::Vector3::one);
  EXPECT_EQ(canvas->GetTransform().GetParent(), nullptr);
  EXPECT_EQ(GameDefine::UICanvas(), canvas);
  world->DestroyImmediate(*canvas);
  EXPECT_NE(GameDefine::UICanvas(), canvas);
}

}  // namespace
}  // namespace Game
