/*
 * Exposes the static side of Game::GameDefine to Lua under the path Game.GameDefine, so scripts
 * read the same CDN lists, asset names and build checks as the C++ code. No state is kept here: an
 * entry either hands the binder the address of a G member or wraps the access in a small lambda.
 * The lambdas serve the C string constants, one getter and setter pair, and a map that is copied
 * on each read.
 */
#include "engine/core/scene_object.h"
#include "engine/lua/binding/binder.h"
#include "engine/lua/binding/shared_text_map.h"
#include "shell/foundation/game_define.h"
#include "shell/luahost/bind_luahost.h"

namespace Common::Utils {

namespace {

// Turns a constant into a std::string that owns its characters, which gives the getters below a
// return type the binder handles as text. The pointer must not be null, as std::string cannot be
// built from one.
std::string Text(const char* text) { return text; }

}  // namespace

void BindGameDefine(lua_State* L) {
  using G = Game::GameDefine;
  // ASSETS_CDN_URL has an explicit setter, so an assignment in Lua runs SetASSETS_CDN_URL instead
  // of writing to a field.
  engine::lua::Binder(L)
      .Class<G>("Game.GameDefine")
      .StaticProperty("arrDevCDN", &G::arrDevCDN)
      .StaticProperty("arrPubCDN", &G::arrPubCDN)
      .StaticProperty("arrMidCDN", &G::arrMidCDN)
      .StaticProperty("arrMyketCDN", &G::arrMyketCDN)
      .StaticProperty(
          "ASSETS_CDN_URL", [] { return G::ASSETS_CDN_URL(); },
          [](std::string url) { G::SetASSETS_CDN_URL(std::move(url)); })
      .StaticProperty("ASSET_CACHED_PATH", &G::ASSET_CACHED_PATH)
      .StaticProperty("ASSET_VERSION_INFO", &G::ASSET_VERSION_INFO)
      .StaticProperty("ASSET_LUA_MAP_FILES", &G::ASSET_LUA_MAP_FILES)
      .StaticProperty("ASSETS_BUNDLE_MANAGER_ROOT_NAME",
                      [] { return Text(G::ASSETS_BUNDLE_MANAGER_ROOT_NAME); })
      .StaticProperty("ASSET_UI_CANVAS", [] { return Text(G::ASSET_UI_CANVAS); })
      .StaticProperty("ASSET_CATALOG_INFO", [] { return Text(G::ASSET_CATALOG_INFO); })
      .StaticProperty("ASSET_CATALOG_HASH", [] { return Text(G::ASSET_CATALOG_HASH); })
      .StaticProperty("ASSET_VERSION_INFO_LOCAL", [] { return Text(G::ASSET_VERSION_INFO_LOCAL); })
      .StaticProperty("ASSET_LUA_MAP_FILES_BUILD",
                      [] { return Text(G::ASSET_LUA_MAP_FILES_BUILD); })
      // A copy: Lua may edit what it gets without changing the table.
      .StaticProperty(
          "LANGUAGE_AERA_FULL_NAME",
          [] { return std::make_shared<engine::lua::TextMap>(G::LANGUAGE_AERA_FULL_NAME()); })
      .StaticProperty("CDN", &G::CDN)
      .StaticProperty("SimpleLanguage", &G::SimpleLanguage)
      .StaticProperty("FullLanguage", &G::FullLanguage)
      .StaticProperty("UICanvas", &G::UICanvas)
      .StaticMethod("IsMidVersion", &G::IsMidVersion)
      .StaticMethod("IsMyketVersion", &G::IsMyketVersion)
      .StaticMethod("IsRussiaVersion", &G::IsRussiaVersion)
      .StaticMethod("IsTapTapVersion", &G::IsTapTapVersion)
      .StaticMethod("IsDouYinVersion", &G::IsDouYinVersion)
      .StaticMethod("GetSaveKey", &G::GetSaveKey)
      .StaticMethod("SaveKey", &G::SaveKey)
      .StaticMethod("IsCNTap", &G::IsCNTap)
      .StaticMethod("CheckTapFlag", &G::CheckTapFlag);
}

}  // namespace Common::Utils
