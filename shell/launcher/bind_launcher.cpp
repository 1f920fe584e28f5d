#include "shell/launcher/bind_launcher.h"

#include <functional>
#include <optional>
#include <string>

#include "engine/lua/binding/binder.h"
#include "shell/launcher/bind_game_entry.h"
#include "shell/launcher/bind_game_launcher.h"
#include "shell/launcher/bind_views.h"
#include "shell/launcher/localization_manager.h"
#include "shell/launcher/text_localization.h"
#include "shell/platform/sdk/bind_sdk.h"

namespace UIKit {

void BindLocalization(lua_State* L) {
  using M = LocalizationManager;
  engine::lua::Binder binder(L);
  binder.Enum<ArabicAlignmentOptions>("UIKit.ArabicAlignmentOptions",
                                      {{"None", ArabicAlignmentOptions::None},
                                       {"Left", ArabicAlignmentOptions::Left},
                                       {"Right", ArabicAlignmentOptions::Right}});
  binder.Class<M>("UIKit.LocalizationManager")
      .StaticProperty("Instance", [] { return &M::Instance(); })
      .StaticProperty("curLanguage", &M::curLanguage)
      .StaticProperty("Initialize", &M::Initialize, &M::SetInitialize)
      // Lua's handle on the Localizers list: add gives the id that remove takes.
      .StaticMethod("AddLocalizer", [](std::function<void()> f) { return M::AddLocalizer(f); })
      .StaticMethod("RemoveLocalizer", &M::RemoveLocalizer)
      .StaticMethod("InitValue", &M::InitValue)
      .Method("SwitchLanguage",
              [](M& m, const std::string& language, std::optional<std::function<void()>> f) {
                m.SwitchLanguage(language, f.value_or(nullptr));
              })
      .Method("LoadLocalizedText",
              [](M& m, std::optional<std::function<void()>> f) {
                m.LoadLocalizedText(f.value_or(nullptr));
              })
      .Method("GetValue", &M::GetValue);
  using T = TextLocalization;
  binder.Class<T, engine::RtlRichTextLabel>("UIKit.TextLocalization")
      .Property("textID", &T::textID)
      .Property("isLocalizationEnabled", &T::isLocalizationEnabled)
      .Property("arabicAlignment", &T::arabicAlignment, &T::SetArabicAlignment)
      .Method("Localize", &T::Localize);
}

void AddLauncherLuaBindings(engine::lua::LuaBindings& bindings) {
  Game::SDK::AddSdkLuaBindings(bindings);
  bindings.Add("UIKit.LocalizationManager", BindLocalization);
  bindings.Add("Game.GameLauncher", Game::BindGameLauncher);
  bindings.Add("Game.Views", Game::BindViews);
  bindings.Add("Game.GameEntry", Game::BindGameEntry);
}

}  // namespace UIKit
