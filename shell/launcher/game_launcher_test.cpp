// The update launcher's flow against local servers: gateways on one, the content server on
// another, content packed from a small source, and a persistent folder that outlives each start.
#include "shell/launcher/game_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>

#include "engine/content/content_catalog.h"
#include "engine/content/pack/content_builder.h"
#include "engine/core/build_settings.h"
#include "engine/core/component_factory.h"
#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/ui/popup_driver.h"
#include "engine/ui/ui_components.h"
#include "engine/web/web_catalog.h"
#include "shell/content/aes.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/base_view.h"
#include "shell/launcher/launcher_components.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace Game {
namespace {

namespace fs = std::filesystem;
using testing::LocalHttpServer;

constexpr const char* kTexts = R"({
  "keys": ["LC_WORD_TEXT_CHECK_UPDATE", "LC_WORD_TEXT_VERIFY_RES", "LC_WORD_NEW_VERSION",
           "LC_WORD_OPTIONAL_UPDATE_POP_TITLE", "LC_WORD_UPDATE_NEW_CONTENT",
           "LC_WORD_UPDATE_NEW_PREGRESS_RATE", "LC_ERROR_LOADING_FAIL_DOWNLOAD_FILE",
           "LC_WORD_TEXT_LOADING"],
  "values": ["checking", "verifying ", "new version please", "new content",
             "version {0}, {1} {x} to download", "downloading {0}", "download failed",
             "loading"]
})";

// The game's entry module records which content ran in the key store.
std::string MainScript(const std::string& content) {
  return "function Awake() end\n"
         "function Init()\n  local G = Shell.Game.GameDefine\n  G.SaveKey('content', '" +
         content +
         "')\n  G.SaveKey('runs', tostring(G.GetSaveKey('runs') + 1))\nend\n"
         "function Update(dt) end\nfunction LateUpdate() end\nfunction Quit() end\n"
         "function Destory() end\nfunction Pause(p) end\n";
}

struct Release {
  std::string channel = "Default";
  std::string appVer = "1.2.9";
  bool enableUpdate = true;
};

std::string VersionText(const Release& release) {
  return "VersionInfo = {\n  channel = \"" + release.channel + "\",\n  app_ver = \"" +
         release.appVer + "\",\n  app_ver_code = 2,\n  res_ver = 1000,\n  enable_update = " +
         (release.enableUpdate ? "true" : "false") +
         ",\n  gateway = \"pub\",\n  gatelist = {\n    pub = {\n      isDebug = false,\n"
         "      locale = \"en_pub\",\n      device = \"linux\",\n      platform = \"pc\",\n"
         "    },\n  },\n}\n";
}

class LauncherTest : public ::testing::Test {
 protected:
  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kIv = "fedcba9876543210";

  LauncherTest() {
    testing::WriteText(Source() / "Assets/Res/Text/English.txt", kTexts);
    fs::copy(fs::path(TARNWICK_SAMPLE_PATH) / "Resources", Source() / "Resources",
             fs::copy_options::recursive);
    Pack(Release{}, "v1", "v1");
    for (const char* gate : {"/g1", "/g2", "/g3", "/g4"}) {
      Gateways().push_back(gateways.Url(std::string(gate) + "/update_addr?"));
    }
    AnswerGateway("/g1", {content.Url("/cdn")});
  }

  fs::path Source() const { return files.Root() / "source"; }
  fs::path Out(const std::string& name) const { return files.Root() / name; }
  fs::path Cache() const { return files.Root() / "persistent/ContentCache"; }
  std::vector<std::string>& Gateways() { return gatewayList; }

  void Pack(const Release& release, const std::string& script, const std::string& out) {
    testing::WriteText(Source() / "version.txt", VersionText(release));
    testing::WriteText(Source() / "Assets/Scripts/Main.txt", MainScript(script));
    auto built = tarnwick::pack::BuildContent(Source().string(), Out(out).string());
    ASSERT_TRUE(built) << built.error().message;
  }

  // The content server serves a packed tree's server files below "/cdn".
  void ServeContent(const std::string& out) {
    for (const auto& file : fs::directory_iterator(Out(out) / "cdn")) {
      content.ServeText("/cdn/" + file.path().filename().string(), testing::ReadText(file.path()),
                        "application/octet-stream");
    }
  }

  static std::string GatewayAnswer(const std::vector<std::string>& servers) {
    engine::Json answer = {{"update_server", ""}, {"version", "1"}, {"update_servers", servers}};
    return "[" + Common::Utils::AES::Encrypt(answer.dump()) + "]";
  }

  void AnswerGateway(const std::string& gate, const std::vector<std::string>& servers) {
    gateways.Get(gate + "/update_addr",
                 [servers](const LocalHttpServer::Request&, LocalHttpServer::Response& response) {
                   response.set_content(GatewayAnswer(servers), "text/plain");
                 });
  }

  // One start of the application on the packed tree `app`, sharing the persistent folder with
  // every earlier start.
  void Start(const std::string& app = "v1") {
    world.reset();
    world.emplace();
    engine::World& w = world->World();
    w.GetPaths().persistentDataPath = (files.Root() / "persistent").string();
    w.GetPaths().streamingAssetsPath = (Out(app) / "app").string();
    auto& settings = w.Service<engine::BuildSettings>();
    settings.Set("aesKey", kKey);
    settings.Set("aesIv", kIv);
    settings.Set("appVersion", installedVersion);
    settings.Set("arrPubCDN", gatewayList);
    engine::ConnectContentCatalog(w);
    auto& factory = w.Service<engine::ComponentFactory>();
    engine::RegisterUiComponents(factory);
    factory.Register<AribicSetScaleX>();
    UIKit::RegisterLauncherComponents(factory);
    GameLauncher::Instance().CheckUpdate();
  }

  bool RunUntil(const std::function<bool()>& done) { return world->StepUntil(done); }

  engine::Ref<engine::SceneObject> OpenPopup() {
    engine::Ref<engine::SceneObject> panel = BaseView::ViewPanel();
    return panel == nullptr ? nullptr : engine::FindOpenPopup(*panel);
  }

  // The open popup's title and text, once one is open.
  std::optional<std::pair<std::string, std::string>> WaitForPopup() {
    if (!RunUntil([&] { return OpenPopup() != nullptr; })) return std::nullopt;
    const engine::PopupContents popup = engine::ReadPopup(*OpenPopup());
    return std::pair(popup.LabelText("TxtTitle").value_or(""),
                     popup.LabelText("TxtInfo").value_or(""));
  }

  void Click(const std::string& button = "BtnConfirm") {
    ASSERT_NE(OpenPopup(), nullptr) << "no popup to press " << button;
    ASSERT_TRUE(engine::ClickPopupButton(*OpenPopup(), button));
  }

  bool RanContent(const std::string& content) {
    return RunUntil([&] { return GameLauncher::ReadPersistentValue("content") == content; });
  }

  // Lets a second of frames pass, time enough for anything the flow should not do to show.
  void Settle() {
    world->StepUntil([] { return false; }, std::chrono::seconds(1));
  }

  int Requests(const std::string& path) const { return content.RequestCount(path); }

  LocalHttpServer gateways;
  LocalHttpServer content;
  testing::TestWorld files;
  std::optional<testing::TestWorld> world;
  std::vector<std::string> gatewayList;
  std::string installedVersion = "1.2.9";
};

TEST_F(LauncherTest, TheGatewayRequestCarriesTheEncryptedParametersAndThePackedVersion) {
  ServeContent("v1");
  Start();
  ASSERT_TRUE(RanContent("v1"));
  auto request = gateways.LastRequest("/g1/update_addr");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->target.find("/g1/update_addr?data="), 0u) << request->target;
  EXPECT_TRUE(request->target.ends_with("&")) << request->target;
  EXPECT_EQ(request->target.find('+'), std::string::npos) << request->target;
  const std::string prefix = "/g1/update_addr?data=";
  const std::string data =
      request->target.substr(prefix.size(), request->target.size() - prefix.size() - 1);
  EXPECT_EQ(Common::Utils::AES::Decrypt(engine::ReplaceAll(data, "%2B", "+")),
            "locale=en_pub&device=linux&platform=pc&country_id=&");
  EXPECT_EQ(request->get_header_value("clientv"), "1.2.9");
  EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), content.Url("/cdn"));
}

// How the first public gateway fails; the second answers an empty list, the third a good one.
class GatewayFailOver : public LauncherTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(GatewayFailOver, GatewaysAreAskedInOrderUntilOneNamesAWebContentServer) {
  const std::string failure = GetParam();
  if (failure == "refused") Gateways()[0] = "http://127.0.0.1:1/update_addr?";
  if (failure == "500") gateways.ServeStatus("/g1/update_addr", 500, "down");
  if (failure == "undecodable") gateways.ServeText("/g1/update_addr", "[xyz]");
  if (failure == "not a web address") AnswerGateway("/g1", {"file:///etc"});
  LocalHttpServer others;
  AnswerGateway("/g2", {});
  AnswerGateway("/g3", {content.Url("/cdn"), others.Url("/second")});
  AnswerGateway("/g4", {others.Url("/fourth")});
  ServeContent("v1");
  Start();
  ASSERT_TRUE(RanContent("v1"));
  EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), content.Url("/cdn"));
  EXPECT_EQ(gateways.RequestCount("/g2/update_addr"), 1);
  EXPECT_EQ(gateways.RequestCount("/g3/update_addr"), 1);
  EXPECT_EQ(gateways.RequestCount("/g4/update_addr"), 0);
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 2);  // the hash step and the catalog check
}

INSTANTIATE_TEST_SUITE_P(FirstGateway, GatewayFailOver,
                         ::testing::Values("refused", "500", "undecodable", "not a web address"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST_F(LauncherTest, AnInstalledVersionBelowTheServerMinimumStopsAtTheNewVersionPopup) {
  const struct {
    const char* minimum;
    const char* installed;
    bool stops;
    const char* numbers;
  } cases[] = {
      {"1.3.0", "1.2.9", true, "checkHandler server->10300 local->10209"},
      {"1.2.10", "1.2.9", true, "checkHandler server->10210 local->10209"},
      {"1.2.9", "1.2.9", false, "checkHandler server->10209 local->10209"},
      {"1.3.0", "1.2.100", false, "checkHandler server->10300 local->10300"},
      {"1.3", "1.3.1", false, "checkHandler server->10300 local->10301"},
  };
  ServeContent("v1");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.numbers);
    fs::remove_all(files.Root() / "persistent");
    content.ServeText("/cdn/version.txt",
                      std::string("VersionInfo = { min_ver = \"") + c.minimum + "\", }");
    installedVersion = c.installed;
    const int hashes = Requests("/cdn/catalog_1000.hash");
    Start();
    ASSERT_TRUE(RunUntil([&] { return world->Logged(engine::LogType::Log, c.numbers); }));
    if (c.stops) {
      EXPECT_EQ(WaitForPopup(), std::pair(std::string(), std::string("new version please")));
      Settle();
      EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), hashes + 1);  // only the hash step's
      EXPECT_EQ(GameLauncher::ReadPersistentValue("content"), "0");
    } else {
      EXPECT_TRUE(RanContent("v1"));
      EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), hashes + 2);
    }
  }
}

TEST_F(LauncherTest, AFreshInstallClearsTheBundleCacheOnceAndStoresItsVersionCode) {
  Pack(Release{.enableUpdate = false}, "v1", "v1");
  ServeContent("v1");
  const fs::path old = Cache() / "old/0123456789abcdef0123456789abcdef/__data";
  for (const char* runs : {"1", "2"}) {
    testing::WriteText(old, "an older build's bundle");
    Start();
    ASSERT_TRUE(RunUntil([&] { return GameLauncher::ReadPersistentValue("runs") == runs; }));
    EXPECT_EQ(GameLauncher::ReadPersistentValue("app_ver_code"), "2");
    EXPECT_EQ(fs::exists(old), std::string(runs) == "2") << "start " << runs;
  }
}

TEST_F(LauncherTest, AChangedCachedCatalogRemovesEveryCachedCatalogAndHash) {
  Pack(Release{.enableUpdate = false}, "v1", "v1");
  ServeContent("v1");
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "intact");
    fs::remove_all(files.Root() / "persistent");
    testing::WriteText(Cache() / "a.json", R"({"a": 1})");
    testing::WriteText(Cache() / "a.hash", tarnwick::pack::Md5Hex(R"({"a": 1})"));
    testing::WriteText(Cache() / "b.json", changed ? R"({"b": 3})" : R"({"b": 2})");
    testing::WriteText(Cache() / "b.hash", tarnwick::pack::Md5Hex(R"({"b": 2})"));
    testing::WriteText(Cache() / "lonely.json", "no companion");
    Start();
    ASSERT_TRUE(RanContent("v1"));
    const std::vector<std::string> kept = {
        "a.hash", "a.json", "b.hash", "b.json", "catalog_1000.hash", "lonely.json"};
    EXPECT_EQ(testing::FileNames(Cache()), changed ? std::vector<std::string>{} : kept);
  }
}

TEST_F(LauncherTest, ARemoteHashEqualToThePackedOneLoadsThePackedCatalogWithoutADownload) {
  ServeContent("v1");
  const std::string packed = testing::ReadText(Out("v1") / "app/aa/catalog.json");
  content.ServeText("/cdn/catalog_1000.hash", testing::ReadText(Out("v1") / "app/aa/catalog.hash"));
  Start();
  ASSERT_TRUE(RanContent("v1"));
  EXPECT_EQ(Requests("/cdn/catalog_1000.json"), 0);
  EXPECT_EQ(testing::ReadText(Cache() / "catalog_1000.json"), packed);
}

TEST_F(LauncherTest, TheTapChannelWaitsForConsentBeforeTheCatalogHash) {
  Pack(Release{.channel = "Tap"}, "v1", "v1");
  ServeContent("v1");
  content.ServeText("/cdn/policy_1.html", "<p>terms</p>");
  content.ServeText("/cdn/policy_2.html", "<p>privacy</p>");
  Start();
  ASSERT_TRUE(RunUntil([&] {
    return !fs::exists(Cache() / "policy_2.html") && Requests("/cdn/policy_1.html") == 1 &&
           Requests("/cdn/policy_2.html") == 1 &&
           GameLauncher::privacy_txts()[1] == "<p>privacy</p>";
  }));
  Settle();
  EXPECT_EQ(GameLauncher::privacy_txts()[0], "<p>terms</p>");
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 0);
  EXPECT_TRUE(GameLauncher::Instance().WaitingForConsent());
  EXPECT_FALSE(fs::exists(Cache() / "policy_1.html"));

  GameLauncher::Instance().OnPrivacyConsent();
  GameLauncher::Instance().OnPrivacyConsent();  // a repeated consent starts no second flow
  ASSERT_TRUE(RanContent("v1"));
  Settle();
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 2);
  EXPECT_FALSE(GameLauncher::Instance().WaitingForConsent());
}

// Content packed as version 1 is installed; the content server has version 2, whose script bundle
// differs. The parameter is the server version text's "custom_downloader": the own downloader's
// road or the catalog's.
class UpdateRoad : public LauncherTest, public ::testing::WithParamInterface<const char*> {
 protected:
  UpdateRoad() {
    Pack(Release{}, "v2", "v2");
    ServeContent("v2");
    content.ServeText("/cdn/version.txt", std::string("VersionInfo = { min_ver = \"1.0.0\", "
                                                      "custom_downloader = \"") +
                                              GetParam() + "\", }");
  }

  std::string BundleMegabytes() {
    return Megabytes(static_cast<double>(fs::file_size(Out("v2") / "cdn/scripts.bundle")));
  }

  std::pair<std::string, std::string> SizePopup() {
    return {"new content", "version 1.2.9(1000), " + BundleMegabytes() + "MB {x} to download"};
  }
};

TEST_P(UpdateRoad, TheAcceptedDownloadRunsTheNewContentAndASecondStartFetchesNothingMore) {
  Start();
  EXPECT_EQ(WaitForPopup(), SizePopup());
  EXPECT_EQ(Requests("/cdn/scripts.bundle"), 0);
  Click();
  ASSERT_TRUE(RanContent("v2"));
  EXPECT_EQ(Requests("/cdn/scripts.bundle"), 1);
  EXPECT_EQ(Requests("/cdn/res.bundle"), 0);  // packed with the same CRC
  EXPECT_EQ(Requests("/cdn/catalog_1000.json"), 1);

  Start();
  ASSERT_TRUE(RunUntil([&] { return GameLauncher::ReadPersistentValue("runs") == "2"; }));
  EXPECT_EQ(GameLauncher::ReadPersistentValue("content"), "v2");
  EXPECT_EQ(gateways.RequestCount("/g1/update_addr"), 2);
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 4);
  EXPECT_EQ(Requests("/cdn/version.txt"), 2);
  EXPECT_EQ(Requests("/cdn/catalog_1000.json"), 1);
  EXPECT_EQ(Requests("/cdn/scripts.bundle"), 1);
  EXPECT_EQ(OpenPopup(), nullptr);
}

TEST_P(UpdateRoad, AFailedBundleDownloadOffersAMeasureAgainThatLeadsBackToTheSizePopup) {
  content.ServeStatus("/cdn/scripts.bundle", 404, "gone");
  Start();
  EXPECT_EQ(WaitForPopup(), SizePopup());
  Click();
  EXPECT_EQ(WaitForPopup(), std::pair(std::string(), std::string("download failed")));
  if (std::string(GetParam()) == "true") {
    EXPECT_EQ(Requests("/cdn/scripts.bundle"), 3);  // the first attempt and two retries
  }
  EXPECT_TRUE(world->Logged(engine::LogType::Error, "downloadHadler DownloadFiles Error!"));

  ServeContent("v2");
  Click();
  world->Step();
  EXPECT_EQ(WaitForPopup(), SizePopup());
  Click();
  ASSERT_TRUE(RanContent("v2"));
}

INSTANTIATE_TEST_SUITE_P(Downloader, UpdateRoad, ::testing::Values("true", "false"),
                         [](const auto& info) {
                           return std::string(info.param) == "true" ? "Own" : "Catalog";
                         });

}  // namespace
}  // namespace Game
