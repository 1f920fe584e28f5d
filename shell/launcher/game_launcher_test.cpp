// The update launcher's flow against local servers: gateways on one, the content server on
// another, content packed from a small source, and a persistent folder that outlives each start.
#include "shell/launcher/game_launcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>

#include "engine/content/content_catalog.h"
#include "engine/content/pack/content_builder.h"
#include "engine/core/build_settings.h"
#include "engine/core/component_factory.h"
#include "engine/core/json.h"
#include "engine/core/text.h"
#include "engine/device/device_values.h"
#include "engine/device/java_bridge.h"
#include "engine/device/message_router.h"
#include "engine/device/sdk/attribution_sdk.h"
#include "engine/ui/graphics.h"
#include "engine/ui/popup_driver.h"
#include "engine/ui/selectables.h"
#include "engine/ui/ui_components.h"
#include "engine/web/web_catalog.h"
#include "shell/content/aes.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/base_view.h"
#include "shell/launcher/launcher_components.h"
#include "shell/platform/android_device.h"
#include "shell/platform/android_wapper.h"
#include "shell/platform/bind_platform.h"
#include "shell/platform/headless_java_side.h"
#include "testing/dev_server_process.h"
#include "testing/files.h"
#include "testing/local_http_server.h"
#include "testing/test_world.h"

namespace Game {
namespace {

namespace fs = std::filesystem;
using testing::LocalHttpServer;

// Keys and values pair up by position, so both lists must keep the same length and order. The {x}
// is there to show that a placeholder without a number survives filling.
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
  // Init saves the content name before it raises the run counter, so a test that has seen the new
  // count can rely on the name as well.
  return "function Awake() end\n"
         "function Init()\n  local G = Shell.Game.GameDefine\n  G.SaveKey('content', '" +
         content +
         "')\n  G.SaveKey('runs', tostring(G.GetSaveKey('runs') + 1))\nend\n"
         "function Update(dt) end\nfunction LateUpdate() end\nfunction Quit() end\n"
         "function Destory() end\nfunction Pause(p) end\n";
}

// The fields of the packed version text that tests vary; the defaults describe an ordinary build
// with updates on.
struct Release {
  std::string channel = "Default";
  std::string appVer = "1.2.9";
  bool enableUpdate = true;
};

// The fixed numbers return in the tests: res_ver 1000 gives the name catalog_1000, and
// app_ver_code 2 is the code a fresh install stores.
std::string VersionText(const Release& release) {
  return "VersionInfo = {\n  channel = \"" + release.channel + "\",\n  app_ver = \"" +
         release.appVer + "\",\n  app_ver_code = 2,\n  res_ver = 1000,\n  enable_update = " +
         (release.enableUpdate ? "true" : "false") +
         ",\n  gateway = \"pub\",\n  gatelist = {\n    pub = {\n      isDebug = false,\n"
         "      locale = \"en_pub\",\n      device = \"linux\",\n      platform = \"pc\",\n"
         "    },\n  },\n}\n";
}

// Keeps the two servers and the folder for a whole test while Start replaces the application's
// world, so request counts and saved keys add up over several starts. A test prepares its packs,
// server answers and gateway list first, then calls Start and steps frames until the expected
// state shows.
class LauncherTest : public ::testing::Test {
 protected:
  // Start puts this pair into the build settings, and the development server test writes the same
  // pair to the server's settings file, so both ends can read each other's messages.
  static constexpr const char* kKey = "0123456789abcdef0123456789abcdef";
  static constexpr const char* kIv = "fedcba9876543210";

  LauncherTest() {
    testing::WriteText(Source() / "Assets/Res/Text/English.txt", kTexts);
    fs::copy(fs::path(TARNWICK_SAMPLE_PATH) / "Resources", Source() / "Resources",
             fs::copy_options::recursive);
    Pack(Release{}, "v1", "v1");
    // Four gateways are listed but only the first has an answer; a test that needs the others
    // registers them itself.
    for (const char* gate : {"/g1", "/g2", "/g3", "/g4"}) {
      Gateways().push_back(gateways.Url(std::string(gate) + "/update_addr?"));
    }
    AnswerGateway("/g1", {content.Url("/cdn")});
  }

  fs::path Source() const { return files.Root() / "source"; }
  fs::path Out(const std::string& name) const { return files.Root() / name; }
  fs::path Cache() const { return files.Root() / "persistent/ContentCache"; }
  // Changes must come before Start, which copies the list into the build settings.
  std::vector<std::string>& Gateways() { return gatewayList; }

  // Rewrites the version text and script in the one shared source folder, then builds into a
  // folder of its own. Packing "v2" therefore leaves the built "v1" untouched, and the two differ
  // only in what was rewritten.
  void Pack(const Release& release, const std::string& script, const std::string& out) {
    testing::WriteText(Source() / "version.txt", VersionText(release));
    testing::WriteText(Source() / "Assets/Scripts/Main.txt", MainScript(script));
    auto built = tarnwick::pack::BuildContent(Source().string(), Out(out).string());
    ASSERT_TRUE(built) << built.error().message;
  }

  // The content server serves a packed tree's server files below "/cdn".
  void ServeContent(const std::string& out) {
    // Calling this again puts the good answers back over a failure that a test had set, and a test
    // that wants a special answer sets it after this call.
    for (const auto& file : fs::directory_iterator(Out(out) / "cdn")) {
      content.ServeText("/cdn/" + file.path().filename().string(), testing::ReadText(file.path()),
                        "application/octet-stream");
    }
  }

  // Builds what the launcher's decoder expects: encrypted JSON between square brackets. The server
  // list goes into "update_servers", the field that TakeContentServer reads.
  static std::string GatewayAnswer(const std::vector<std::string>& servers) {
    engine::Json answer = {{"update_server", ""}, {"version", "1"}, {"update_servers", servers}};
    return "[" + Common::Utils::AES::Encrypt(answer.dump()) + "]";
  }

  void AnswerGateway(const std::string& gate, const std::vector<std::string>& servers) {
    // The answer is encrypted when the request arrives, not when the route is registered. The
    // fixture's constructor registers a route before Start has put the AES key into the settings.
    gateways.Get(gate + "/update_addr",
                 [servers](const LocalHttpServer::Request&, LocalHttpServer::Response& response) {
                   response.set_content(GatewayAnswer(servers), "text/plain");
                 });
  }

  // One start of the application on the packed tree `app`, sharing the persistent folder with
  // every earlier start.
  void Start(const std::string& app = "v1") {
    // Dropping the old world first means nothing in memory passes from one start to the next; what
    // carries over lies in the persistent folder.
    world.reset();
    world.emplace();
    engine::World& w = world->World();
    // This folder belongs to the separate files world, so it survives the reset above.
    w.GetPaths().persistentDataPath = (files.Root() / "persistent").string();
    w.GetPaths().streamingAssetsPath = (Out(app) / "app").string();
    auto& settings = w.Service<engine::BuildSettings>();
    settings.Set("aesKey", kKey);
    settings.Set("aesIv", kIv);
    // Set apart from the app_ver in the pack, so a test can change the installed version without
    // packing again.
    settings.Set("appVersion", installedVersion);
    settings.Set("arrPubCDN", gatewayList);
    engine::ConnectContentCatalog(w);
    auto& factory = w.Service<engine::ComponentFactory>();
    engine::RegisterUiComponents(factory);
    factory.Register<AribicSetScaleX>();
    UIKit::RegisterLauncherComponents(factory);
    // Comes back as country_id=IR in the gateway request.
    w.Service<engine::DeviceValues>().region = "IR";
    settings.Set("adjustAppToken", "adjAppTok12x");
    settings.Set("adjustDownloadAcceptedEventToken", "dwnl02");
    settings.Set("adjustEnterGameEventToken", "ent3r3");
    Plat::ConnectPlatform(w);
    Plat::Android::ScriptHeadlessJavaSide(w);
    // Starts the flow and returns; the rest happens in the frames that a test steps. That is why a
    // test can still adjust the new world after Start.
    GameLauncher::Instance().CheckUpdate();
  }

  bool RunUntil(const std::function<bool()>& done) { return world->StepUntil(done); }

  // Null stands for both no view panel yet and a panel without a popup, so it can be polled from
  // the first frame on.
  engine::Ref<engine::SceneObject> OpenPopup() {
    engine::Ref<engine::SceneObject> panel = BaseView::ViewPanel();
    return panel == nullptr ? nullptr : engine::FindOpenPopup(*panel);
  }

  // The open popup's title and text, once one is open.
  std::optional<std::pair<std::string, std::string>> WaitForPopup() {
    if (!RunUntil([&] { return OpenPopup() != nullptr; })) return std::nullopt;
    // A label that is absent reads as an empty string, so an empty title in an expectation also
    // covers a popup without a title label.
    const engine::PopupContents popup = engine::ReadPopup(*OpenPopup());
    return std::pair(popup.LabelText("TxtTitle").value_or(""),
                     popup.LabelText("TxtInfo").value_or(""));
  }

  // The loading view's progress line and bar.
  std::string ProgressLine() {
    auto label = Common::Utils::SceneHelper::GetTheChildComponent<engine::RichTextLabel>(
        GameDefine::UICanvas(), "TxtProgress");
    return label == nullptr ? "" : label->Text();
  }
  // Returns -1 while the view has no bar, a value that no real progress can equal.
  float ProgressBar() {
    auto slider = Common::Utils::SceneHelper::GetTheChildComponent<engine::Slider>(
        GameDefine::UICanvas(), "SplashBar");
    return slider == nullptr ? -1 : slider->Value();
  }

  // A failed assertion here ends this helper but not the calling test, which carries on with its
  // next line.
  void Click(const std::string& button = "BtnConfirm") {
    ASSERT_NE(OpenPopup(), nullptr) << "no popup to press " << button;
    ASSERT_TRUE(engine::ClickPopupButton(*OpenPopup(), button));
  }

  // The saved name outlives a start, so this is true at once if an earlier start ran the same
  // content. Tests of a second start wait for the "runs" counter instead.
  bool RanContent(const std::string& content) {
    return RunUntil([&] { return GameLauncher::ReadPersistentValue("content") == content; });
  }

  // Lets a second of frames pass, time enough for anything the flow should not do to show.
  void Settle() {
    // The condition is never true, so the stepping ends on its time limit.
    world->StepUntil([] { return false; }, std::chrono::seconds(1));
  }

  // The device delegate's calls of one method, each as its method name and arguments.
  std::vector<std::string> JavaCalls(const std::string& method) {
    // The record belongs to the current world's bridge, so each Start begins with an empty one.
    // String arguments print inside quotes, which the expected texts have to include.
    std::vector<std::string> calls;
    for (const engine::JavaCall& call : world->World().Service<engine::JavaBridge>().Calls()) {
      if (call.method != method) continue;
      std::string text = method;
      for (const engine::JavaValue& argument : call.arguments) {
        std::ostringstream out;
        out << argument;
        text += " " + out.str();
      }
      calls.push_back(text);
    }
    return calls;
  }

  // Tokens come in the order they were tracked, so back() is the latest event. The reference cast
  // throws if the world holds another kind of attribution SDK.
  std::vector<std::string> TrackedTokens() {
    std::vector<std::string> tokens;
    auto& sdk =
        dynamic_cast<engine::RecordingAttributionSdk&>(engine::AttributionSdkOf(world->World()));
    for (const auto& event : sdk.trackedEvents) tokens.push_back(event.token);
    return tokens;
  }

  // Counts run over the whole test, across every Start, so expectations after a second start are
  // totals.
  int Requests(const std::string& path) const { return content.RequestCount(path); }

  LocalHttpServer gateways;
  LocalHttpServer content;
  testing::TestWorld files;
  // Declared after the servers and the folder, so it is destroyed before them and the application
  // never outlives what it talks to.
  std::optional<testing::TestWorld> world;
  std::vector<std::string> gatewayList;
  std::string installedVersion = "1.2.9";
};

// Checks the request from the server's side: the query as sent, then the decrypted parameters in
// the order CheckCDN inserts them.
TEST_F(LauncherTest, TheGatewayRequestCarriesTheEncryptedParametersAndThePackedVersion) {
  ServeContent("v1");
  Start();
  ASSERT_TRUE(RanContent("v1"));
  auto request = gateways.LastRequest("/g1/update_addr");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->target.find("/g1/update_addr?data="), 0u) << request->target;
  EXPECT_TRUE(request->target.ends_with("&")) << request->target;
  // A bare plus sign in a query is commonly read as a space, so those of the Base64 text must
  // travel as %2B; the decryption below turns them back.
  EXPECT_EQ(request->target.find('+'), std::string::npos) << request->target;
  const std::string prefix = "/g1/update_addr?data=";
  // Cuts off the prefix and the one trailing "&", leaving just the encrypted value.
  const std::string data =
      request->target.substr(prefix.size(), request->target.size() - prefix.size() - 1);
  EXPECT_EQ(Common::Utils::AES::Decrypt(engine::ReplaceAll(data, "%2B", "+")),
            "locale=en_pub&device=linux&platform=pc&country_id=IR&");
  EXPECT_EQ(request->get_header_value("clientv"), "1.2.9");
  EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), content.Url("/cdn"));
}

// How the first public gateway fails; the second answers an empty list, the third a good one.
class GatewayFailOver : public LauncherTest, public ::testing::WithParamInterface<std::string> {};

// Gateway one fails in the way the parameter names and gateway two answers with an empty list.
// Gateway three lists two servers, of which the first must win, and gateway four must never be
// asked.
TEST_P(GatewayFailOver, GatewaysAreAskedInOrderUntilOneNamesAWebContentServer) {
  const std::string failure = GetParam();
  // Nothing is expected to listen on port 1, so the connection itself fails and no HTTP status
  // ever arrives.
  if (failure == "refused") Gateways()[0] = "http://127.0.0.1:1/update_addr?";
  if (failure == "500") gateways.ServeStatus("/g1/update_addr", 500, "down");
  if (failure == "undecodable") gateways.ServeText("/g1/update_addr", "[xyz]");
  // This answer decrypts and parses well; it is refused for its scheme alone.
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
                           // GoogleTest does not accept spaces in a parameterized test's name, so
                           // they become underscores.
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
    // Without this, the content name saved by an earlier case would satisfy RanContent before the
    // current case had run.
    fs::remove_all(files.Root() / "persistent");
    content.ServeText("/cdn/version.txt",
                      std::string("VersionInfo = { min_ver = \"") + c.minimum + "\", }");
    installedVersion = c.installed;
    // The server's count carries over from case to case, so each case measures from its own
    // starting value.
    const int hashes = Requests("/cdn/catalog_1000.hash");
    Start();
    ASSERT_TRUE(RunUntil([&] { return world->Logged(engine::LogType::Log, c.numbers); }));
    if (c.stops) {
      EXPECT_EQ(WaitForPopup(), std::pair(std::string(), std::string("new version please")));
      Settle();
      EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), hashes + 1);  // only the hash step's
      // A key that was never saved reads as "0", so this shows that no content ran.
      EXPECT_EQ(GameLauncher::ReadPersistentValue("content"), "0");
    } else {
      EXPECT_TRUE(RanContent("v1"));
      EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), hashes + 2);
    }
  }
}

// The stale bundle is written again before each start. The first start finds no stored version
// code and clears the cache; the second finds code 2 already stored and must leave the bundle
// alone.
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

// Only b.json differs from its hash in the changed round, yet every catalog and hash must go,
// including the intact pair and the freshly downloaded catalog_1000.hash. In the intact round
// lonely.json shows that a catalog without a hash does not set off the clearing.
TEST_F(LauncherTest, AChangedCachedCatalogRemovesEveryCachedCatalogAndHash) {
  Pack(Release{.enableUpdate = false}, "v1", "v1");
  ServeContent("v1");
  for (bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed" : "intact");
    fs::remove_all(files.Root() / "persistent");
    testing::WriteText(Cache() / "a.json", R"({"a": 1})");
    testing::WriteText(Cache() / "a.hash", tarnwick::pack::Md5Hex(R"({"a": 1})"));
    // The hash file below stays that of {"b": 2}, so the changed text no longer matches it.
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
  // Must follow ServeContent, which serves the content server's own hash under the same path.
  content.ServeText("/cdn/catalog_1000.hash", testing::ReadText(Out("v1") / "app/aa/catalog.hash"));
  Start();
  ASSERT_TRUE(RanContent("v1"));
  EXPECT_EQ(Requests("/cdn/catalog_1000.json"), 0);
  EXPECT_EQ(testing::ReadText(Cache() / "catalog_1000.json"), packed);
}

// Packs the base fixture's "v1" again for the Tap channel, which sends ShowAgreement down its
// consent branch, and serves both policy texts.
class TapChannel : public LauncherTest {
 protected:
  TapChannel() {
    Pack(Release{.channel = "Tap"}, "v1", "v1");
    ServeContent("v1");
    content.ServeText("/cdn/policy_1.html", "<p>terms</p>");
    content.ServeText("/cdn/policy_2.html", "<p>privacy</p>");
  }

  // The player has not answered the dialog yet.
  void StartWithoutAnswer() {
    Start();
    // The bridge belongs to the world that Start has just made, so the scripted result can only be
    // set afterwards. It is still in time, because the dialog waits for two downloads that need
    // further frames.
    world->World().Service<engine::JavaBridge>().ScriptResult(
        Plat::Android::AndroidDevice::kDelegateClass, "ShowPrivacy", std::string());
  }

  // Takes the road of a real consent: a message to the global object's handler, which reaches the
  // launcher through the hook that ShowAgreement set.
  void Accept() {
    world->World().Service<engine::MessageRouter>().Send(
        Common::Template::UGlobalSingleton<Plat::Android::AndroidWapper>::kGlobalObjectName,
        Plat::Android::AndroidWapper::kMessageHandler, "privacy");
  }
};

TEST_F(TapChannel, TheCatalogHashWaitsForTheConsentToTheTwoDownloadedTexts) {
  StartWithoutAnswer();
  ASSERT_TRUE(RunUntil([&] { return !JavaCalls("ShowPrivacy").empty(); }));
  // Gives a second dialog or an early hash request time to appear before the counts are checked.
  Settle();
  EXPECT_EQ(JavaCalls("ShowPrivacy"),
            std::vector<std::string>{"ShowPrivacy \"<p>terms</p>\" \"<p>privacy</p>\""});
  EXPECT_EQ(Requests("/cdn/policy_1.html"), 1);
  EXPECT_EQ(Requests("/cdn/policy_2.html"), 1);
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 0);
  EXPECT_FALSE(fs::exists(Cache() / "policy_1.html"));
  EXPECT_FALSE(fs::exists(Cache() / "policy_2.html"));

  Accept();
  ASSERT_TRUE(RanContent("v1"));
  EXPECT_EQ(GameLauncher::ReadPersistentValue("app_agreen"), "1");
  Accept();  // a repeated consent starts no second flow
  // Calls the launcher directly as well, past the message route, to show that its own flag stops
  // the repeat. The two hash requests below belong to the single flow: the hash step and the
  // catalog check.
  GameLauncher::Instance().OnPrivacyConsent();
  Settle();
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 2);
  EXPECT_EQ(GameLauncher::ReadPersistentValue("runs"), "1");

  Start();  // consent given: no texts, no dialog
  ASSERT_TRUE(RunUntil([&] { return GameLauncher::ReadPersistentValue("runs") == "2"; }));
  EXPECT_EQ(Requests("/cdn/policy_1.html"), 1);
  EXPECT_TRUE(JavaCalls("ShowPrivacy").empty());
}

// The 404 carries an HTML body that could pass for a policy, so the status has to decide. The
// first text arrives whole, but its file must be removed too, and the launcher stays waiting.
TEST_F(TapChannel, AnErrorAnswerIsNeverShownAsAPolicy) {
  content.ServeStatus("/cdn/policy_2.html", 404, "<p>not found</p>");
  StartWithoutAnswer();
  // The count rises when the server gets the request, before the launcher has handled the answer,
  // hence the settling that follows.
  ASSERT_TRUE(RunUntil([&] { return Requests("/cdn/policy_2.html") == 1; }));
  Settle();
  EXPECT_TRUE(JavaCalls("ShowPrivacy").empty());
  EXPECT_EQ(testing::FileNames(Cache()), std::vector<std::string>{});
  EXPECT_TRUE(GameLauncher::Instance().WaitingForConsent());
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 0);
}

// A step that fails at a definite moment shows the failure popup, whose button retries it.
class FailedStep : public LauncherTest, public ::testing::WithParamInterface<std::string> {};

// Each failure must leave no catalog in the cache and run no content. Once the server is repaired,
// pressing the button must finish the same start without a new one.
TEST_P(FailedStep, TheFailurePopupRetriesTheStepThatFailed) {
  ServeContent("v1");
  const std::string failure = GetParam();
  if (failure == "remote hash") content.ServeStatus("/cdn/catalog_1000.hash", 500);
  if (failure == "catalog") content.ServeStatus("/cdn/catalog_1000.json", 404);
  if (failure == "catalog not matching its hash") {
    // One added space keeps the JSON valid but changes its hash, so only the hash comparison can
    // refuse it.
    content.ServeText("/cdn/catalog_1000.json",
                      testing::ReadText(Out("v1") / "cdn/catalog_1000.json") + " ");
  }
  Start();
  EXPECT_EQ(WaitForPopup(), std::pair(std::string(), std::string("download failed")));
  EXPECT_FALSE(fs::exists(Cache() / "catalog_1000.json"));
  EXPECT_EQ(GameLauncher::ReadPersistentValue("content"), "0");

  // The good answers must be back before the click, since the click sets off the retry.
  ServeContent("v1");
  Click();
  ASSERT_TRUE(RanContent("v1"));
  EXPECT_EQ(testing::ReadText(Cache() / "catalog_1000.json"),
            testing::ReadText(Out("v1") / "cdn/catalog_1000.json"));
}

INSTANTIATE_TEST_SUITE_P(Launcher, FailedStep,
                         ::testing::Values("remote hash", "catalog",
                                           "catalog not matching its hash"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

TEST(LauncherTexts, DownloadedTextsFillOnlyTheirNumberedPlaceholders) {
  // {x} has no number and {3} has no value, so both stay. In {{1}} only the inner part is
  // replaced, giving {B}, and {0} may be used twice.
  EXPECT_EQ(FillPlaceholders("a {x} {0} {3} {{1}} {0}", {"A", "B"}), "a {x} A {3} {B} A");
  EXPECT_EQ(FillPlaceholders("{0", {"A"}), "{0");
  // A megabyte is 1048576 bytes here: 2621440 bytes make 2.50 and 10485760 make 10.00. The short
  // format leaves out the percentage.
  EXPECT_EQ(FillPlaceholders(GameLauncher::kDefaultFormat,
                             {Megabytes(2621440), Megabytes(10485760), PlainDecimal(25)}),
            "2.50/10.00MB(25%)");
  EXPECT_EQ(FillPlaceholders(GameLauncher::kShortFormat,
                             {Megabytes(2621440), Megabytes(10485760), PlainDecimal(25)}),
            "2.50/10.00MB");
  // The percentage is cut, not rounded: 0.123456 * 10000 is 1234.56, the floor is 1234, and
  // dividing by 100 gives 12.34.
  EXPECT_EQ(PlainDecimal(std::floor(0.123456f * 10000) / 100), "12.34");
  EXPECT_EQ(PlainDecimal(100), "100");
}

// Content packed as version 1 is installed; the content server has version 2, whose script bundle
// differs. The parameter is the server version text's "custom_downloader": the own downloader's
// road or the catalog's.
class UpdateRoad : public LauncherTest, public ::testing::WithParamInterface<const char*> {
 protected:
  // The "v1" build stays in its own folder and is what Start installs by default. Both builds have
  // res_ver 1000, so the catalog keeps its name and the update shows through its hash.
  UpdateRoad() {
    Pack(Release{}, "v2", "v2");
    ServeContent("v2");
    // Served after the packed files so that this version text is the one that counts. Its minimum
    // of 1.0.0 lets the installed 1.2.9 pass.
    content.ServeText("/cdn/version.txt", std::string("VersionInfo = { min_ver = \"1.0.0\", "
                                                      "custom_downloader = \"") +
                                              GetParam() + "\", }");
  }

  // The whole download is this one bundle, because the resource bundle has not changed.
  std::string BundleMegabytes() {
    return Megabytes(static_cast<double>(fs::file_size(Out("v2") / "cdn/scripts.bundle")));
  }

  std::pair<std::string, std::string> SizePopup() {
    return {"new content", "version 1.2.9(1000), " + BundleMegabytes() + "MB {x} to download"};
  }
};

// Nothing may be fetched or reported before the player accepts. The click tracks its token at
// once, before another frame is stepped, and the second event comes once the new content is
// entered.
TEST_P(UpdateRoad, TheAcceptedDownloadRunsTheNewContentAndASecondStartFetchesNothingMore) {
  Start();
  EXPECT_EQ(WaitForPopup(), SizePopup());
  EXPECT_EQ(ProgressLine(), "verifying 100%");  // the catalog download's last report
  EXPECT_FLOAT_EQ(ProgressBar(), 1);
  EXPECT_EQ(Requests("/cdn/scripts.bundle"), 0);
  EXPECT_TRUE(JavaCalls("SetEvent").empty());
  Click();
  EXPECT_EQ(TrackedTokens().back(), "dwnl02");
  EXPECT_EQ(JavaCalls("SetEvent").size(), 1u);
  ASSERT_TRUE(RanContent("v2"));
  EXPECT_EQ(TrackedTokens().back(), "ent3r3");
  const std::vector<std::string> events = JavaCalls("SetEvent");
  ASSERT_EQ(events.size(), 2u);
  EXPECT_NE(events[0].find("finish_update_cdn_res_number"), std::string::npos) << events[0];
  EXPECT_NE(events[1].find("finish_cdn_res_but_not_gateway"), std::string::npos) << events[1];
  EXPECT_EQ(Requests("/cdn/scripts.bundle"), 1);
  EXPECT_EQ(Requests("/cdn/res.bundle"), 0);  // packed with the same CRC
  EXPECT_EQ(Requests("/cdn/catalog_1000.json"), 1);

  Start();
  ASSERT_TRUE(RunUntil([&] { return GameLauncher::ReadPersistentValue("runs") == "2"; }));
  EXPECT_EQ(GameLauncher::ReadPersistentValue("content"), "v2");
  EXPECT_EQ(gateways.RequestCount("/g1/update_addr"), 2);
  // Two hash requests and one version text belong to each start, hence four and two; the catalog
  // and bundle counts stay at one because the second start finds them in the cache.
  EXPECT_EQ(Requests("/cdn/catalog_1000.hash"), 4);
  EXPECT_EQ(Requests("/cdn/version.txt"), 2);
  EXPECT_EQ(Requests("/cdn/catalog_1000.json"), 1);
  EXPECT_EQ(Requests("/cdn/scripts.bundle"), 1);
  EXPECT_EQ(OpenPopup(), nullptr);
}

// The retry button must not resume the download directly: it measures again, so the player sees
// the size popup and accepts a second time.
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
  // WaitForPopup returns at once if a popup is open, so a frame has to pass before it looks, or it
  // could read the failure popup again.
  world->Step();
  EXPECT_EQ(WaitForPopup(), SizePopup());
  Click();
  ASSERT_TRUE(RanContent("v2"));
}

TEST_F(LauncherTest, TheOwnDownloaderReportsItsBytesInTheProgressLineAndBar) {
  Pack(Release{}, "v2", "v2");
  ServeContent("v2");
  const std::string bundle = testing::ReadText(Out("v2") / "cdn/scripts.bundle");
  const std::size_t half = bundle.size() / 2;
  // The second half is held back until Release below, which freezes the progress at a known number
  // of bytes.
  content.ServeChunked("/cdn/scripts.bundle", {bundle.substr(0, half), bundle.substr(half)}, true);
  Start();
  ASSERT_TRUE(WaitForPopup());
  Click();
  // Repeats the launcher's cutting to two decimals. For a bundle of 1001 bytes, half is 500, the
  // ratio times 10000 is about 4995.005, and the result is 49.95.
  const float percent = std::floor(static_cast<float>(half) / bundle.size() * 10000) / 100;
  const std::string line = "downloading " + Megabytes(half) + "/" + Megabytes(bundle.size()) +
                           "MB(" + PlainDecimal(percent) + "%)";
  EXPECT_TRUE(RunUntil([&] { return ProgressLine() == line; })) << ProgressLine();
  EXPECT_NEAR(ProgressBar(), percent / 100, 1e-6);
  content.Release();
  ASSERT_TRUE(RanContent("v2"));
  EXPECT_EQ(ProgressLine(), "loading");
}

INSTANTIATE_TEST_SUITE_P(Downloader, UpdateRoad, ::testing::Values("true", "false"),
                         [](const auto& info) {
                           return std::string(info.param) == "true" ? "Own" : "Catalog";
                         });

TEST_F(LauncherTest, TheDevServerPlaysGatewayAndContentServerForAnUpdate) {
  // Has to be in the source folder before Pack, which builds from that folder.
  testing::WriteText(Source() / "server-version.txt", "VersionInfo = { min_ver = \"1.0.0\", }");
  Pack(Release{}, "v2", "v2");
  testing::WriteText(files.Root() / "server-settings.json",
                     engine::Json{{"aesKey", kKey}, {"aesIv", kIv}}.dump());
  testing::DevServerProcess server(TARNWICK_DEVSERVER_PATH,
                                   {"--cdn", (Out("v2") / "cdn").string(), "--settings",
                                    (files.Root() / "server-settings.json").string()},
                                   files.Root() / "devserver");
  ASSERT_TRUE(server.Started()) << server.Errors();
  // Replaces all four gateways, so no answer can come from the fixture's own server.
  Gateways() = {server.Address() + "/update_addr?"};
  Start();
  ASSERT_TRUE(WaitForPopup());
  // The popup is still open, so this second call returns at once with the same contents.
  EXPECT_EQ(WaitForPopup()->first, "new content");
  Click();
  ASSERT_TRUE(RanContent("v2"));
  // This server offers its files at the root, not below "/cdn", so the paths counted below have no
  // prefix.
  EXPECT_EQ(GameDefine::ASSETS_CDN_URL(), server.Address());
  EXPECT_EQ(server.RequestCount("/update_addr"), 1);
  EXPECT_EQ(server.RequestCount("/version.txt"), 1);
  EXPECT_EQ(server.RequestCount("/catalog_1000.json"), 1);
  EXPECT_EQ(server.RequestCount("/scripts.bundle"), 1);
  EXPECT_EQ(server.RequestCount("/res.bundle"), 0);
}

}  // namespace
}  // namespace Game
