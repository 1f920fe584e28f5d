#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/core/dictionary.h"
#include "engine/core/expected.h"
#include "shell/content/referrer.h"
#include "shell/foundation/singleton.h"

namespace UIKit {

class TextLocalization;

using GameVoidDelegate = std::function<void()>;

// The launcher's own texts: one JSON dictionary per language, the text asset
// "Assets/Res/Text/" + language + ".txt" ({"keys": [...], "values": [...]}), and key lookups.
// Every completed load runs the Localizers, so enabled labels refresh themselves.
//
// When the texts of a language cannot be loaded (a missing asset, malformed JSON or a repeated
// key), "English" is loaded once in their place; when that fails too, the failure is logged,
// Initialize is set and the texts stay as they were, so whoever waits for Initialize goes on.
class LocalizationManager : public Common::Template::Singleton<LocalizationManager> {
 public:
  static constexpr const char* kInvalidTextId = "[INVALID Text ID]";
  static constexpr const char* kTextFolder = "Assets/Res/Text/";
  static constexpr const char* kFallbackLanguage = "English";

  // Language of the loaded or loading texts; "English" at first.
  static std::string curLanguage();
  static bool Initialize();
  static void SetInitialize(bool value);
  // The Localizers list: callbacks run after every completed load, in the order added.
  static int AddLocalizer(GameVoidDelegate localizer);
  static void RemoveLocalizer(int id);

  void SwitchLanguage(const std::string& language, GameVoidDelegate callback);
  void LoadLocalizedText(GameVoidDelegate callback);
  // Texts that are not a JSON dictionary (a repeated key included) leave everything as it was.
  engine::Status LoadLocalizedTextCompleted(const std::string& text,
                                            const GameVoidDelegate& callback);
  std::string GetValue(const std::optional<std::string>& key) const;
  static void InitValue(TextLocalization& text);

  engine::Dictionary<std::string, std::string> dic;

 private:
  friend class Common::Template::Singleton<LocalizationManager>;
  LocalizationManager() = default;

  Common::Utils::Referrer Referrer() const;
  void Load(GameVoidDelegate callback, bool fallback);
  void OnLoaded(const engine::AsyncOperationHandle& handle, const GameVoidDelegate& callback,
                bool fallback);
  void Failed(const std::string& why, const GameVoidDelegate& callback, bool fallback);
  void FinishLoad();
};

}  // namespace UIKit
