// The launcher's entry, its loading view and the text helpers its steps share.
#include "shell/launcher/game_launcher.h"

#include <fmt/format.h>

#include "engine/core/log.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/persistent_key_store.h"
#include "shell/launcher/hint_view.h"
#include "shell/launcher/localization_manager.h"

namespace Game {

using VI = GameDefine::VersionInfo;

// The transform is reset here and once more in CheckAddressable, after CatalogEx::Init. Creating
// the view now gives Reset, which uses it through Show, something to work on from the start.
void GameLauncher::Init() {
  Common::Extend::CatalogEx::ResetTransformFunc();
  updater = BaseView::CreateView<UpdateView>();
}

// The content address is tested first, so the update switch only matters once an address is known.
// With no address the flow begins at CheckCDN.
void GameLauncher::CheckUpdate() {
  if (GameDefine::ASSETS_CDN_URL().empty()) {
    StartRoutine(CheckCDN());
  } else if (!VI::EnableUpdate()) {
    EnterGame();
  } else {
    StartRoutine(LoadRuntimeData());
  }
}

Common::Utils::Referrer GameLauncher::AsReferrer() const {
  return Common::Utils::Referrer::Of(*this);
}

void GameLauncher::StartRoutine(engine::Routine routine) {
  Common::Utils::CoroutineController::Instance().StartRoutine(std::move(routine));
}

void GameLauncher::Reset() {
  Show();
  updater->Reset();
}

// Close drops the view, so showing the launcher again has to build a new one.
void GameLauncher::Show() {
  if (!updater) updater = BaseView::CreateView<UpdateView>();
  updater->Show();
}

void GameLauncher::Hide() {
  if (updater) updater->Hide();
}

// Also forgets the packed catalog's text; until CheckAddressable reads it again, CachedHash has
// nothing to seed the cache with.
void GameLauncher::Close() {
  if (updater) {
    updater->Close();
    updater.reset();
  }
  catalogText.reset();
}

// Download callbacks may still report after Close; with no view the value is simply dropped.
void GameLauncher::SetProgress(float percent) {
  if (updater) updater->SetProgress(percent);
}

void GameLauncher::SetProgressText(const std::string& text) {
  if (updater) updater->SetProgressText(text);
}

void GameLauncher::ShowHint(const std::string& title, const std::string& content,
                            std::function<void()> action) {
  HintView::Show(title, content, std::move(action));
}

void GameLauncher::ShowFailure(std::function<void()> retry) {
  ShowHint("", LauncherText("LC_ERROR_LOADING_FAIL_DOWNLOAD_FILE"), std::move(retry));
}

std::string GameLauncher::ReadPersistentValue(const std::string& key) {
  return PersistentKeyStore::ReadPersistentValue(key);
}

void GameLauncher::SavePersistentValue(const std::string& key,
                                       const std::optional<std::string>& value) {
  PersistentKeyStore::SavePersistentValue(key, value);
}

std::string LauncherText(const std::string& key) {
  return UIKit::LocalizationManager::Instance().GetValue(key);
}

// One pass from left to right, and inserted arguments are not scanned again, so braces inside an
// argument stay literal. "{0}/{1}MB" with "1.50" and "20.00" gives "1.50/20.00MB"; "{2}" with only
// two arguments stays as written.
std::string FillPlaceholders(std::string format, const std::vector<std::string>& arguments) {
  std::string filled;
  for (std::size_t i = 0; i < format.size(); ++i) {
    // The length test comes before the two look-ahead reads, so a "{" near the end of the text is
    // copied as an ordinary character.
    const bool placeholder = format[i] == '{' && i + 2 < format.size() && format[i + 2] == '}' &&
                             format[i + 1] >= '0' &&
                             static_cast<std::size_t>(format[i + 1] - '0') < arguments.size();
    if (placeholder) {
      filled += arguments[format[i + 1] - '0'];
      // Together with the loop's own step this passes all three characters of the placeholder.
      i += 2;
    } else {
      filled += format[i];
    }
  }
  return filled;
}

// 1572864 bytes become "1.50".
std::string Megabytes(double bytes) { return fmt::format("{:.2f}", bytes / (1024.0 * 1024.0)); }

// Writes the shortest digits that read back as the same float, so 12.34 stays "12.34". Cutting to
// two decimals is the callers' job.
std::string PlainDecimal(float value) { return fmt::format("{}", value); }

}  // namespace Game
