#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/content/async_operation.h"
#include "engine/content/catalog_data.h"
#include "engine/content/resource_location.h"
#include "engine/core/routine.h"
#include "shell/content/http_manager.h"
#include "shell/content/referrer.h"
#include "shell/content/res_manager.h"
#include "shell/foundation/global_singleton.h"
#include "shell/launcher/update_view.h"

namespace Game {

// The update launcher. CheckUpdate runs one flow of routines (on the global routine host) and
// download completions: find the content server through the gateways, obtain privacy consent
// where the channel needs it, validate the cached catalog, initialise the catalog and the global
// scheduler, load the runtime data, check the application version against the server's
// minimum, bring the catalog up to date, ask the player to accept the download size, download,
// and enter the Lua game. Every catalog operation is recorded under the launcher, which unloads
// itself on entering the game. Where a step fails at a definite moment, the failure popup
// offers a retry of that step, so the player is never left on a frozen screen.
class GameLauncher : public Common::Template::UGlobalSingleton<GameLauncher> {
  ENGINE_COMPONENT(GameLauncher)

 public:
  static constexpr const char* kCatalogHashFile = "catalog_1000.hash";
  static constexpr const char* kDefaultFormat = "{0}/{1}MB({2}%)";
  static constexpr const char* kShortFormat = "{0}/{1}MB";

  using Keys = std::vector<Common::Utils::ResManager::CatalogKey>;
  using Locations = std::vector<engine::LocationPtr>;

  static const std::vector<std::string>& privacy_files();
  static std::vector<std::string>& privacy_txts();

  void CheckUpdate();
  void ShowAgreement();
  static void DwonPrivacy();
  static void ShowPrivacy();
  void DwonCatalogHash();
  // Whether the flow waits for the player's privacy consent (the device layer's hook reads it);
  // a consent that arrives at any other time is stored by its receiver but resumes nothing.
  bool WaitingForConsent() const;
  // Resumes the flow after the player's consent, once: a repeated consent does nothing.
  void OnPrivacyConsent();

  void Reset();
  void Show();
  void Hide();
  void Close();

  static std::string ReadPersistentValue(const std::string& key);
  static void SavePersistentValue(const std::string& key, const std::optional<std::string>& value);

  std::optional<std::string> catalogText;
  engine::AsyncOperationHandle updateHandler;
  std::shared_ptr<UpdateView> updater;
  std::string formatStr = kDefaultFormat;

 protected:
  void Init() override;

 private:
  Common::Utils::Referrer AsReferrer() const;
  void StartRoutine(engine::Routine routine);

  // Gateways and consent.
  engine::Routine CheckCDN();
  engine::Routine GetDownloadServerUrl(std::size_t index, Common::Utils::TextMap form);
  bool TakeContentServer(const engine::WebRequest& answer);

  // Catalog initialisation and runtime data.
  engine::Routine CheckAddressable();
  void ValidateCachedCatalogs();
  engine::Routine LoadRuntimeData();

  // Version, catalog check, catalog download and update.
  void CheckVersion(engine::RuntimeData runtimeData);
  void OnVersionText(const engine::WebRequest& request, const std::string& path,
                     const engine::RuntimeData& runtimeData);
  void OpenStorePage();
  engine::Routine CheckCatalog(engine::RuntimeData runtimeData);
  std::optional<std::string> CachedHash(const std::string& cachePath, const std::string& hashPath);
  void DownloadCatalogs(std::string url, std::string cachePath, std::string remoteHash);
  engine::Routine UpdateCatalogs(std::string cachePath);

  // Measuring and downloading content.
  engine::Routine CheckUpdateHandler();
  engine::Routine GetDownloadSize(Keys keys);
  engine::Routine GetDownloadSize(Locations locations);
  void ShowSizePopup(float size, std::function<void()> download);
  engine::Routine DownloadFiles(Keys keys, float total);
  engine::Routine DownloadFiles(Locations locations, float total);
  void ShowDownloadProgress(float value, float done, float total);
  void DownloadFailed();
  void EnterGame();

  // The loading view and the popups.
  void SetProgress(float percent);
  void SetProgressText(const std::string& text);
  void ShowHint(const std::string& title, const std::string& content, std::function<void()> action);
  // The failure popup whose button runs `retry`.
  void ShowFailure(std::function<void()> retry);

  std::string updatePath_;  // the catalog updateHandler loads
  bool awaitingConsent_ = false;
};

// The launcher's text of a key (the loading view's lines and popups).
std::string LauncherText(const std::string& key);
// `format` with "{0}", "{1}" and "{2}" replaced by the arguments; every other character,
// braces included, stays as it is: downloaded texts are never read as format strings.
std::string FillPlaceholders(std::string format, const std::vector<std::string>& arguments);
// Bytes as mebibytes with two decimals ("#0.00").
std::string Megabytes(double bytes);
// A percentage with at most two decimals and no trailing zeros, as the progress line shows it.
std::string PlainDecimal(float value);

}  // namespace Game
