#include "shell/foundation/game_define.h"

#include "engine/content/content_catalog.h"
#include "engine/content/prefab_asset.h"
#include "engine/content/resources.h"
#include "engine/core/build_settings.h"
#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "shell/foundation/file_helper.h"
#include "shell/foundation/lua_text_table.h"

namespace Game {

using Common::Utils::FileHelper;
using Common::Utils::LuaTextTable;

namespace {

// What the configuration keeps for one application.
struct GameDefineState {
  std::string assetsCdnUrl;
  engine::Ref<engine::SceneObject> uiCanvas;
  std::optional<std::string> srcStr;
  std::optional<std::string> tarStr;
  std::shared_ptr<LuaTextTable> data;
  std::shared_ptr<LuaTextTable> serverData;
  bool reportedMissingText = false;
};

engine::World& CurrentWorld() { return engine::World::Current(); }
GameDefineState& State() { return CurrentWorld().Service<GameDefineState>(); }

void ReportMissingTextOnce(GameDefineState& state, const std::string& why) {
  if (state.reportedMissingText) return;
  state.reportedMissingText = true;
  engine::LogWarning(why + "; the built-in version defaults apply");
}

const LuaTextTable* PackedData() {
  GameDefineState& state = State();
  if (state.data) return state.data.get();
  const std::string path =
      CurrentWorld().GetPaths().streamingAssetsPath + "/" + GameDefine::ASSET_VERSION_INFO_LOCAL;
  if (FileHelper::FileExists(path)) state.srcStr = FileHelper::SafeReadAllText(path);
  if (!state.srcStr) {
    ReportMissingTextOnce(
        state, std::string("No packed version text ") + GameDefine::ASSET_VERSION_INFO_LOCAL);
    return nullptr;
  }
  state.data = Common::Utils::ParseFromStringExOrNull(*state.srcStr);
  if (!state.data) {
    ReportMissingTextOnce(state, std::string("The packed version text ") +
                                     GameDefine::ASSET_VERSION_INFO_LOCAL + " is not a table");
  }
  return state.data.get();
}

const LuaTextTable* ServerData() {
  GameDefineState& state = State();
  if (!state.serverData && state.tarStr)
    state.serverData = Common::Utils::ParseFromStringExOrNull(*state.tarStr);
  return state.serverData.get();
}

std::optional<std::string> Field(const LuaTextTable* table, const char* key) {
  if (table == nullptr) return std::nullopt;
  return table->GetField(key);
}

std::string Text(const LuaTextTable* table, const char* key, const char* fallback) {
  return Field(table, key).value_or(fallback);
}

// Only the exact text "true" is true.
bool Flag(const LuaTextTable* table, const char* key, bool fallback) {
  std::optional<std::string> text = Field(table, key);
  return text ? *text == "true" : fallback;
}

// The entry lives on in the packed table, which the state keeps.
const LuaTextTable* GateServer() { return GameDefine::VersionInfo::CurGateServer().get(); }

std::vector<std::string> GatewayList(const char* setting) {
  return CurrentWorld().Service<engine::BuildSettings>().TextList(setting);
}

// The first language whose full name contains the device's language name.
const std::pair<std::string, std::string>* MatchingLanguage() {
  const std::string& name = CurrentWorld().Service<engine::DeviceValues>().systemLanguage;
  for (const auto& entry : GameDefine::LANGUAGE_AERA_FULL_NAME()) {
    if (entry.second.find(name) != std::string::npos) return &entry;
  }
  return nullptr;
}

engine::Ref<engine::SceneObject> InstantiateUICanvas() {
  auto prefab = std::dynamic_pointer_cast<engine::PrefabAsset>(
      CurrentWorld().Service<engine::Resources>().Load("Prefabs/UICanvas"));
  if (!prefab || prefab->Root() == nullptr) return {};
  engine::Ref<engine::SceneObject> canvas = engine::SceneObject::Instantiate(*prefab->Root());
  canvas->SetName("UICanvas");
  engine::Transform& transform = canvas->GetTransform();
  transform.SetParent(nullptr, false);
  transform.SetLocalPosition(engine::Vector3::zero);
  transform.SetLocalRotation(engine::Quaternion::identity);
  transform.SetLocalScale(engine::Vector3::one);
  return canvas;
}

}  // namespace

using VI = GameDefine::VersionInfo;

std::optional<std::string>& VI::SrcStr() { return State().srcStr; }
std::optional<std::string>& VI::TarStr() { return State().tarStr; }

std::string VI::Channel() { return Text(PackedData(), "channel", "Default"); }
std::string VI::ChannelSub() { return Text(PackedData(), "channel_sub", "Default"); }
std::string VI::AppVer() { return Text(PackedData(), "app_ver", "1.2.9"); }
std::string VI::AppVerCode() { return Text(PackedData(), "app_ver_code", "1"); }
std::optional<std::string> VI::LocVer() { return Field(PackedData(), "min_ver"); }
std::string VI::ResVer() {
  return Field(ServerData(), "res_ver").value_or(Text(PackedData(), "res_ver", "1047"));
}
std::optional<std::string> VI::Date() {
  if (auto server = Field(ServerData(), "date")) return server;
  return Field(PackedData(), "date");
}
std::optional<std::string> VI::CurGateway() { return Field(PackedData(), "gateway"); }
std::shared_ptr<LuaTextTable> VI::Gatelist() {
  const LuaTextTable* data = PackedData();
  return data ? data->Item("gatelist") : nullptr;
}
std::shared_ptr<LuaTextTable> VI::CurGateServer() {
  std::shared_ptr<LuaTextTable> list = Gatelist();
  std::optional<std::string> name = CurGateway();
  return list && name ? list->Item(*name) : nullptr;
}
bool VI::EnableUpdate() { return Flag(PackedData(), "enable_update", false); }
std::string VI::IOSAppID() { return Text(PackedData(), "iOSAppID", ""); }

std::string VI::NewVer() { return Text(ServerData(), "app_ver", "1.1.9"); }
std::optional<std::string> VI::SerVer() { return Field(ServerData(), "min_ver"); }
bool VI::ClearCache() { return Flag(ServerData(), "clear_cache", true); }
bool VI::CustomDownloader() { return Flag(ServerData(), "custom_downloader", true); }
bool VI::EnableIOSCheck() { return Flag(ServerData(), "enable_ios_check", false); }

bool VI::IsDebug() { return Flag(GateServer(), "isDebug", true); }
std::string VI::Locale() { return Text(GateServer(), "locale", "cn_dev"); }
std::string VI::Device() { return Text(GateServer(), "device", "iphone"); }
std::string VI::Platform() { return Text(GateServer(), "platform", "uqa"); }

std::vector<std::string> GameDefine::arrDevCDN() { return GatewayList("arrDevCDN"); }
std::vector<std::string> GameDefine::arrPubCDN() { return GatewayList("arrPubCDN"); }
std::vector<std::string> GameDefine::arrMidCDN() { return GatewayList("arrMidCDN"); }
std::vector<std::string> GameDefine::arrMyketCDN() { return GatewayList("arrMyketCDN"); }

const std::string& GameDefine::ASSETS_CDN_URL() { return State().assetsCdnUrl; }
void GameDefine::SetASSETS_CDN_URL(std::string url) {
  CurrentWorld().Service<engine::ContentCatalog>().SetPlaceholder(kCdnPlaceholder, url);
  State().assetsCdnUrl = std::move(url);
}

std::string GameDefine::ASSET_CACHED_PATH() {
  return CurrentWorld().GetPaths().persistentDataPath + "/" +
         CurrentWorld().Service<engine::ContentCatalog>().CacheFolderName();
}
std::string GameDefine::ASSET_VERSION_INFO() {
  return CurrentWorld().GetPaths().persistentDataPath + "/version.txt";
}
std::string GameDefine::ASSET_LUA_MAP_FILES() {
  return CurrentWorld().GetPaths().persistentDataPath + "/LuaMapFile.txt";
}

const engine::Dictionary<std::string, std::string>& GameDefine::LANGUAGE_AERA_FULL_NAME() {
  static const engine::Dictionary<std::string, std::string> languages{
      {"cn", "ChineseSimplified"},
      {"tc", "ChineseTraditional"},
      {"en", "English"},
      {"jp", "Japanese"},
      {"kr", "Korean"},
      {"fr", "French"},
      {"de", "German"},
      {"ru", "Russian"},
      {"sp", "Spanish"},
      {"ro", "Romanian"},
      {"tk", "Turkish"},
      {"pi", "Philippines"},
      {"pg", "Portuguese"},
      {"in", "Indonesian"},
      {"vn", "Vietnamese"},
      {"il", "Italian"},
      {"dt", "Dutch"},
      {"ur", "Ukrainian"},
      {"fa", "Iran"},
  };
  return languages;
}

std::vector<std::string> GameDefine::CDN() {
  if (VI::IsDebug()) return arrDevCDN();
  if (IsMidVersion()) return arrMidCDN();
  if (IsMyketVersion()) return arrMyketCDN();
  return arrPubCDN();
}

bool GameDefine::IsMidVersion() { return VI::Channel() == "middleeast"; }
bool GameDefine::IsMyketVersion() { return VI::Channel() == "Myket"; }
bool GameDefine::IsRussiaVersion() { return VI::Channel() == "Russia"; }
bool GameDefine::IsTapTapVersion() { return VI::Channel() == "Tap"; }
bool GameDefine::IsDouYinVersion() { return IsTapTapVersion() && VI::ChannelSub() == "DouYin"; }

std::string GameDefine::SimpleLanguage() {
  if (IsMidVersion()) return "fa";
  const auto* match = MatchingLanguage();
  return match ? match->first : "en";
}

std::string GameDefine::FullLanguage() {
  if (IsMidVersion() || IsMyketVersion()) return "Iran";
  const auto* match = MatchingLanguage();
  return match ? match->second : "English";
}

engine::Ref<engine::SceneObject> GameDefine::UICanvas() {
  GameDefineState& state = State();
  if (state.uiCanvas != nullptr) return state.uiCanvas;
  engine::Ref<engine::SceneObject> canvas = engine::SceneObject::Find("UICanvas");
  if (canvas == nullptr) canvas = InstantiateUICanvas();
  if (canvas == nullptr) return {};
  CurrentWorld().GetScenes().KeepAcrossSceneLoads(*canvas);
  state.uiCanvas = canvas;
  return canvas;
}

}  // namespace Game
