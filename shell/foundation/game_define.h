#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/ref.h"

namespace engine {
class SceneObject;
}

namespace Common::Utils {
class LuaTextTable;
}

namespace Game {

// The shell's static configuration: the version text packed with the application (and the
// server's copy of it), the channel tests, the gateway lists, the content server's address,
// fixed paths and asset keys, the languages and the persistent UI root. Nothing here is
// instantiated; what the configuration keeps lives in a service of the current World.
class GameDefine {
 public:
  GameDefine() = delete;

  // The version texts, parsed once each. Every property reads the parsed table anew; while no
  // packed text has been parsed, each access tries again and every key takes its default.
  class VersionInfo {
   public:
    VersionInfo() = delete;

    static std::optional<std::string>& SrcStr();
    // The server copy; once parsed, a later change is not seen.
    static std::optional<std::string>& TarStr();

    static std::string Channel();
    static std::string ChannelSub();
    static std::string AppVer();
    static std::string AppVerCode();
    static std::optional<std::string> LocVer();
    static std::string ResVer();
    static std::optional<std::string> Date();
    static std::optional<std::string> CurGateway();
    static std::shared_ptr<Common::Utils::LuaTextTable> Gatelist();
    static std::shared_ptr<Common::Utils::LuaTextTable> CurGateServer();
    static bool EnableUpdate();
    static std::string IOSAppID();

    static std::string NewVer();
    static std::optional<std::string> SerVer();
    static bool ClearCache();
    static bool CustomDownloader();
    static bool EnableIOSCheck();

    static bool IsDebug();
    static std::string Locale();
    static std::string Device();
    static std::string Platform();
  };

  static constexpr const char* ASSETS_BUNDLE_MANAGER_ROOT_NAME = "AssetBundles";
  static constexpr const char* ASSET_UI_CANVAS = "Assets/Resources/Prefabs/UICanvas.prefab";
  static constexpr const char* ASSET_CATALOG_INFO = "aa/catalog.json";
  static constexpr const char* ASSET_CATALOG_HASH = "aa/catalog.hash";
  static constexpr const char* ASSET_VERSION_INFO_LOCAL = "aa/version.txt";
  static constexpr const char* ASSET_LUA_MAP_FILES_BUILD = "Assets/Configs/LuaMapFile.txt";
  // The catalog placeholder that stands for ASSETS_CDN_URL in remote addresses.
  static constexpr const char* kCdnPlaceholder = "Game.GameDefine.ASSETS_CDN_URL";

  // Gateway lists, from the build settings of the same names.
  static std::vector<std::string> arrDevCDN();
  static std::vector<std::string> arrPubCDN();
  static std::vector<std::string> arrMidCDN();
  static std::vector<std::string> arrMyketCDN();

  // The content server's base address; setting it also resolves the catalog's placeholder.
  static const std::string& ASSETS_CDN_URL();
  static void SetASSETS_CDN_URL(std::string url);

  static std::string ASSET_CACHED_PATH();
  static std::string ASSET_VERSION_INFO();
  static std::string ASSET_LUA_MAP_FILES();
  static const engine::Dictionary<std::string, std::string>& LANGUAGE_AERA_FULL_NAME();

  static std::vector<std::string> CDN();
  static bool IsMidVersion();
  static bool IsMyketVersion();
  static bool IsRussiaVersion();
  static bool IsTapTapVersion();
  static bool IsDouYinVersion();
  static std::string SimpleLanguage();
  static std::string FullLanguage();
  // The UI root, found in the scenes or made from the built-in template, kept across scene
  // loads; null when neither exists.
  static engine::Ref<engine::SceneObject> UICanvas();

  // The persistent key store.
  static std::int32_t GetSaveKey(const std::string& key);
  static void SaveKey(const std::string& key, std::optional<std::string> value);
  static bool IsCNTap();
  static void CheckTapFlag();
};

}  // namespace Game
