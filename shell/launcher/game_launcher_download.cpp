// Steps L13 to L16: measuring what the new catalog needs, the size popup, both download roads,
// and entering the game.
#include <fmt/format.h>

#include <cmath>

#include "engine/content/content_catalog.h"
#include "engine/content/resource_locator.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/content/downloader.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/game_launcher.h"
#include "shell/launcher/launcher_waits.h"
#include "shell/launcher/localization_manager.h"
#include "shell/luahost/lua_manager.h"
#include "shell/platform/device_util.h"
#include "shell/platform/sdk/sdk_manager.h"
#include "shell/platform/sdk/sdk_settings.h"

namespace Game {

namespace {

using namespace LauncherWaits;
using Common::Utils::Downloader;
using Common::Utils::DownloadItem;
using Common::Utils::ResManager;
using engine::AsyncOperationHandle;
using VI = GameDefine::VersionInfo;

constexpr int kAdjustTrackType = 13;

}  // namespace

// The point the download steps keep returning to: it runs after the catalog update, after each
// successful download and on the retry of a failed one. Each time it works out anew what is needed
// from the loaded catalog, and the loop ends in EnterGame once the measured size is zero.
engine::Routine GameLauncher::CheckUpdateHandler() {
  engine::LogInfo(fmt::format("updateHandler Status->{0}", StatusText(updateHandler)));
  const auto* map = updateHandler.ValueAs<std::shared_ptr<engine::ResourceLocationMap>>();
  if (!Succeeded(updateHandler) || !map || !*map) {
    ReleaseFailed(updateHandler);
    // Without a usable location map there is nothing to measure, so the retry goes back one step
    // and loads the catalog again from the remembered path.
    ShowFailure([this] { StartRoutine(UpdateCatalogs(updatePath_)); });
    co_return;
  }
  engine::LogInfo(fmt::format("updateHandler Result->{0}", updatePath_));
  // Filled by the call below, which yields two lists: this one feeds the custom downloader, and
  // the returned one becomes the keys of the catalog system's own download.
  Locations bundles;
  Locations fetch = ResManager::CullAndConvertValidKeyList((*map)->Locations(), bundles);
  if (VI::CustomDownloader()) {
    co_await GetDownloadSize(std::move(bundles));
  } else {
    co_await GetDownloadSize(Keys(fetch.begin(), fetch.end()));
  }
}

// Asks the catalog system for the size. Zero enters the game directly; otherwise the routine ends
// with the popup on screen, and the download starts only when the player accepts.
engine::Routine GameLauncher::GetDownloadSize(Keys keys) {
  AsyncOperationHandle handle = ResManager::Instance().GetDownloadSizeAsync(keys, AsReferrer());
  co_await Done(handle);
  engine::LogInfo(fmt::format("sizeHadler Status->{0}", StatusText(handle)));
  const auto* bytes = handle.ValueAs<std::int64_t>();
  if (!Succeeded(handle) || !bytes) {
    ReleaseFailed(handle);
    ShowFailure([this] { StartRoutine(CheckUpdateHandler()); });
    co_return;
  }
  // A float holds every whole byte count up to 16777216; larger sizes are rounded to 24
  // significant bits, far finer than the two decimals of a megabyte shown to the player.
  const float size = static_cast<float>(*bytes);
  engine::LogInfo(fmt::format("sizeHadler Result->{0}", size));
  if (size <= 0) {
    EnterGame();
  } else {
    // Keys and size are copied into the action, because this routine's locals no longer exist when
    // the button is pressed.
    ShowSizePopup(size, [this, keys, size] { StartRoutine(DownloadFiles(keys, size)); });
  }
  co_await engine::NextFrame();
}

// Adds up the bundle sizes recorded in the catalog, without asking the catalog system. What
// follows is the same as for keys: zero enters the game, more asks the player.
engine::Routine GameLauncher::GetDownloadSize(Locations locations) {
  float size = 0;
  for (const engine::LocationPtr& location : locations) {
    if (location->Data()) size += static_cast<float>(location->Data()->bundleSize);
  }
  if (size <= 0) {
    EnterGame();
  } else {
    co_await engine::NextFrame();
    ShowSizePopup(size, [this, locations, size] { StartRoutine(DownloadFiles(locations, size)); });
  }
  co_await engine::NextFrame();
}

// The text is filled in two steps: version "1.2.0" with resources "35" gives "1.2.0(35)", which
// then goes into the translated sentence together with the size, 15728640 bytes as "15.00MB".
void GameLauncher::ShowSizePopup(float size, std::function<void()> download) {
  const std::string versions = FillPlaceholders("{0}({1})", {VI::AppVer(), VI::ResVer()});
  const std::string content = FillPlaceholders(LauncherText("LC_WORD_UPDATE_NEW_CONTENT"),
                                               {versions, Megabytes(size) + "MB"});
  ShowHint(LauncherText("LC_WORD_OPTIONAL_UPDATE_POP_TITLE"), content,
           [size, download = std::move(download)] {
             engine::LogInfo(fmt::format("file download total size->{0}", size));
             SDK::SDKManager::Instance().TrackEvent(
                 kAdjustTrackType,
                 SDK::SdkSettings::Text(SDK::SdkSettings::kAdjustDownloadAcceptedEventToken));
             Plat::DeviceUtil::SetEvent("finish_update_cdn_res_number", std::nullopt, std::nullopt);
             download();
           });
}

// Progress is measured from where the operation already stood. With a total of 200 and a first
// fraction of 0.25, start is 50 and rest is 150; at 0.625 that is (125 - 50) / 150, so 50 percent
// and 100 of 200 are shown.
engine::Routine GameLauncher::DownloadFiles(Keys keys, float total) {
  AsyncOperationHandle handle =
      ResManager::Instance().DownloadDependenciesAsync(keys, AsReferrer());
  const float start = total * handle.PercentComplete();
  const float rest = total - start;
  while (!handle.IsDone() && handle.PercentComplete() < 1) {
    const float fraction = handle.PercentComplete();
    // If the operation begins complete, rest is 0 and the division must be avoided.
    const float value =
        rest > 0 ? std::floor((total * fraction - start) / rest * 10000) / 100 : 100.0f;
    ShowDownloadProgress(value, value * total / 100, total);
    co_await engine::NextFrame();
  }
  // A fraction of 1 comes before the outcome: the status counts only once the handle is done.
  co_await Done(handle);
  ShowDownloadProgress(100, total, total);
  engine::LogInfo(fmt::format("downloadHadler Status->{0}", StatusText(handle)));
  if (Succeeded(handle)) {
    // Success doesn't enter the game directly: the size is measured again, and only a result of
    // zero goes on.
    co_await CheckUpdateHandler();
  } else {
    DownloadFailed();
  }
}

// The road of the custom downloader: one item for each bundle, with its transformed address, hash,
// checksum and size, then a poll once a frame until the whole set is done.
engine::Routine GameLauncher::DownloadFiles(Locations locations, float total) {
  std::vector<std::shared_ptr<DownloadItem>> items;
  for (const engine::LocationPtr& location : locations) {
    const engine::AssetBundleRequestOptions& options = *location->Data();
    items.push_back(std::make_shared<DownloadItem>(
        Common::Extend::CatalogEx::TransformFunc(*location), "", options.hash, options.crc,
        static_cast<std::uint64_t>(options.bundleSize)));
  }
  Common::Utils::DownloadResult result = Downloader::CreateDownload(items);
  while (!result.IsDone()) {
    const float current = static_cast<float>(result.CurrentSize());
    // The total is above zero here, because GetDownloadSize offers this download only for a
    // positive size. 25 of 200 gives 12.5.
    const float value = std::floor(current / total * 10000) / 100;
    ShowDownloadProgress(value, current, total);
    co_await engine::NextFrame();
  }
  if (result.IsSuccess()) {
    ShowDownloadProgress(100, total, total);
    co_await CheckUpdateHandler();
  } else {
    DownloadFailed();
  }
}

// Builds the line in two layers: formatStr takes the figures, and the translated sentence takes
// the result as its "{0}". With the default format, 5242880 of 10485760 bytes at 50 gives
// "5.00/10.00MB(50%)"; the short format leaves the third argument unused.
void GameLauncher::ShowDownloadProgress(float value, float done, float total) {
  SetProgress(value);
  const std::string inner =
      FillPlaceholders(formatStr, {Megabytes(done), Megabytes(total), PlainDecimal(value)});
  SetProgressText(FillPlaceholders(LauncherText("LC_WORD_UPDATE_NEW_PREGRESS_RATE"), {inner}));
}

// The retry measures again instead of repeating the old list, so the player is asked about the
// size as it stands then.
void GameLauncher::DownloadFailed() {
  engine::LogError("downloadHadler DownloadFiles Error!");
  ShowFailure([this] { StartRoutine(CheckUpdateHandler()); });
}

// The common end of the flow, reached with updates switched off or with nothing left to download.
void GameLauncher::EnterGame() {
  SDK::SDKManager::Instance().TrackEvent(
      kAdjustTrackType, SDK::SdkSettings::Text(SDK::SdkSettings::kAdjustEnterGameEventToken));
  Plat::DeviceUtil::SetEvent("finish_cdn_res_but_not_gateway", std::nullopt, std::nullopt);
  Plat::DeviceUtil::InitSDK();
  // A finished download leaves the bar at 100; it starts over for the loading of the game.
  SetProgress(0);
  SetProgressText(LauncherText("LC_WORD_TEXT_LOADING"));
  try {
    ResManager::Instance().AUnload(AsReferrer(), false);
  } catch (const std::exception&) {
    // Releasing what the launcher loaded must never keep the game from starting.
  }
  UIKit::LocalizationManager::Instance().LoadLocalizedText(nullptr);
  // Lua's progress is multiplied by ten before it reaches the bar, so a reported 0.5 shows as 5.
  // It passes through SetProgress, which ignores it once the view is closed.
  Common::Utils::LuaManager::Instance().RestartLua([this](float p) { SetProgress(p * 10); });
}

}  // namespace Game
