// Steps L7 to L12: the packed catalog and the cached ones, the catalog system and the scheduler,
// the runtime data, the version gate, and bringing the catalog up to date.
#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <filesystem>
#include <regex>

#include "engine/content/bundle_cache.h"
#include "engine/content/content_catalog.h"
#include "engine/content/md5.h"
#include "engine/core/build_settings.h"
#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/web/web_request.h"
#include "shell/content/catalog/catalog_ex.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/game_launcher.h"
#include "shell/launcher/game_scheduler.h"
#include "shell/launcher/launcher_waits.h"
#include "shell/launcher/localization_manager.h"
#include "shell/launcher/version_compare.h"
#include "shell/platform/device_info.h"
#include "shell/platform/device_util.h"

namespace Game {

namespace fs = std::filesystem;

namespace {

using namespace LauncherWaits;
using Common::Utils::HTTPManager;
using Common::Utils::ResManager;
using engine::AsyncOperationHandle;
using VI = GameDefine::VersionInfo;

engine::ContentCatalog& Catalog() {
  return engine::World::Current().Service<engine::ContentCatalog>();
}

// A stored number that is not an integer reads as 0.
std::int64_t IntegerOr0(const std::string& text) {
  // The whole text must be consumed: "42" gives 42, while "", "4.2", "42a" and a number too large
  // for 64 bits all give 0.
  std::int64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : 0;
}

// A file that can't be read hashes like an empty one, so a missing catalog shows up as a mismatch
// against the hash of a real one instead of as an error.
std::string FileMd5(const std::string& path) {
  return engine::Md5Hex(engine::ReadWholeFile(path).value_or(""));
}

// The hash kept beside a cached catalog: the same path ending ".hash" in place of ".json".
std::string CompanionHash(const std::string& jsonPath) {
  // The last five characters are cut without being looked at, so the path must end in ".json":
  // "a/catalog_1000.json" gives "a/catalog_1000.hash".
  return jsonPath.substr(0, jsonPath.size() - std::string(".json").size()) + ".hash";
}

// Looks at the folder itself, not its subfolders, and gives an empty list when the folder can't be
// opened. Collecting first lets the caller delete the files after the iteration has ended.
std::vector<fs::path> FilesEnding(const fs::path& folder, const std::string& extension) {
  std::vector<fs::path> files;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.is_regular_file(error) && entry.path().extension() == extension) {
      files.push_back(entry.path());
    }
  }
  return files;
}

// A file that can't be removed is left in place and the rest are still tried.
void RemoveAll(const std::vector<fs::path>& files) {
  for (const fs::path& file : files) {
    std::error_code ignored;
    fs::remove(file, ignored);
  }
}

// The server's version text lies beside its catalog: the catalog's file name is replaced.
std::string VersionTextUrl(const std::string& catalogUrl) {
  // Only the part after the last slash is rewritten, so a folder whose name contains "catalog" is
  // untouched: "a/catalog/catalog_1000.json" becomes "a/catalog/version.txt". A file name that
  // doesn't match the pattern comes back unchanged.
  const std::size_t slash = catalogUrl.rfind('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  static const std::regex kCatalogName("catalog.*.json");
  return catalogUrl.substr(0, start) +
         std::regex_replace(catalogUrl.substr(start), kCatalogName, "version.txt");
}

}  // namespace

// Prepares everything the later steps lean on, in a fixed order: the packed catalog's bundle map,
// the cache clean-up, the catalog system, the address placeholder, the scheduler and the texts.
// Only then does it go on to LoadRuntimeData or straight into the game.
engine::Routine GameLauncher::CheckAddressable() {
  engine::World& world = engine::World::Current();
  engine::LogInfo("CDN URL->" + GameDefine::ASSETS_CDN_URL());
  engine::LogInfo("RuntimePath->" + Catalog().RuntimePath());
  engine::LogInfo("dataPath->" + world.GetPaths().streamingAssetsPath);
  engine::Expected<std::string> packed = engine::ReadWholeFile(
      world.GetPaths().streamingAssetsPath + "/" + GameDefine::ASSET_CATALOG_INFO);
  // Kept as a member because CachedHash may later write this text out as the first cached catalog.
  catalogText = packed ? std::optional<std::string>(*packed) : std::nullopt;
  ResManager::Instance().GetAssetBundleMap(catalogText);
  engine::LogInfo("Build Local AssetBundle Cache Success!");

  // A higher application code than the stored one empties the bundle cache: stored "41" against
  // "42" clears, equal codes don't. The new code is saved after the clearing, so a run that stops
  // in between clears again on the next start.
  if (IntegerOr0(ReadPersistentValue("app_ver_code")) < IntegerOr0(VI::AppVerCode())) {
    Catalog().Bundles().ClearAll();
    SavePersistentValue("app_ver_code", VI::AppVerCode());
  }
  // Has to come before the catalog system starts, so that a catalog which doesn't match its hash
  // is already gone by then.
  ValidateCachedCatalogs();

  AsyncOperationHandle initialised = ResManager::Instance().AutoUpdateInitializeAsync(AsReferrer());
  co_await Done(initialised);

  Common::Extend::CatalogEx::Init();
  Common::Extend::CatalogEx::ResetTransformFunc();
  Catalog().SetPlaceholder(GameDefine::kCdnPlaceholder, GameDefine::ASSETS_CDN_URL());
  GameScheduler::Instance().Reset();
  // The flow is held until Initialize returns true, because the next line already looks up a text.
  co_await engine::Until([] { return UIKit::LocalizationManager::Initialize(); });

  SetProgressText(LauncherText("LC_WORD_TEXT_CHECK_UPDATE"));
  if (VI::EnableUpdate()) {
    co_await LoadRuntimeData();
  } else {
    EnterGame();
  }
  co_await engine::NextFrame();
}

// Treats the cached catalogs as one set: a single catalog whose MD5 differs from its hash file
// removes every catalog and hash in the folder. A catalog with no readable hash file beside it
// does not count as different.
void GameLauncher::ValidateCachedCatalogs() {
  const fs::path folder = GameDefine::ASSET_CACHED_PATH();
  std::error_code error;
  if (!fs::is_directory(folder, error)) return;
  const std::vector<fs::path> catalogs = FilesEnding(folder, ".json");
  bool differs = false;
  for (const fs::path& catalog : catalogs) {
    engine::Expected<std::string> hash = engine::ReadWholeFile(CompanionHash(catalog.string()));
    // The comparison is exact, so a hash file must hold the bare digest, without even a line
    // break. CheckCatalog writes it that way.
    if (hash && *hash != FileMd5(catalog.string())) differs = true;
  }
  // With no catalogs left, stray hash files go too. Otherwise CachedHash would return such a hash
  // and never reach the packed one or seed the cache.
  if (catalogs.empty() || differs) {
    RemoveAll(catalogs);
    RemoveAll(FilesEnding(folder, ".hash"));
  }
}

// Waits for the runtime data and hands it to CheckVersion, which carries the flow on from a
// download callback. A failure, or a result of another type, ends this routine, and the popup's
// button starts a fresh one.
engine::Routine GameLauncher::LoadRuntimeData() {
  AsyncOperationHandle handle = ResManager::Instance().ALoadRuntimeData(AsReferrer());
  co_await Done(handle);
  const auto* data = handle.ValueAs<engine::RuntimeData>();
  engine::LogInfo(fmt::format("dataHandler Status->{0}", StatusText(handle)));
  engine::LogInfo(fmt::format("dataHandler Result->{0}", data ? data->Write() : ""));
  if (!Succeeded(handle) || !data) {
    // The failed operation is let go before the popup appears, since the retry asks for a new one.
    ReleaseFailed(handle);
    ShowFailure([this] { StartRoutine(LoadRuntimeData()); });
    co_return;
  }
  CheckVersion(*data);
  co_await engine::NextFrame();
}

// Returns as soon as the version download is started; the flow goes on in OnVersionText. The
// callback holds its own copies of the path and runtime data because these locals are gone when it
// runs.
void GameLauncher::CheckVersion(engine::RuntimeData runtimeData) {
  const std::string url =
      VersionTextUrl(ResManager::AGetRemoteCatalogUrl(runtimeData).value_or(""));
  const std::string path = ResManager::AGetCachedCatalogUrl(url);
  const std::string folderName = Catalog().CacheFolderName();
  // Used only to shorten the log line, which shows the path from the cache folder's name onwards.
  const std::size_t shown = path.rfind(folderName);
  engine::LogInfo("checkHandler check version url->" + url + " path->" +
                  (shown == std::string::npos ? path : path.substr(shown)));
  HTTPManager::Instance().DownloadFile(
      url, path, [this, path, runtimeData](std::shared_ptr<engine::WebRequest> request) {
        engine::LogInfo(fmt::format("checkHandler download result->{0} {1}", request->Url(),
                                    request->ResponseCode()));
        OnVersionText(*request, path, runtimeData);
      });
}

// Compares the server's version with the installed one. Not learning the server's version, whether
// through a failed request, an unreadable file or a text without a version, doesn't stop the
// player: the flow goes on to CheckCatalog as if the versions agreed.
void GameLauncher::OnVersionText(const engine::WebRequest& request, const std::string& path,
                                 const engine::RuntimeData& runtimeData) {
  engine::Expected<std::string> text =
      Answered(request) ? engine::ReadWholeFile(path) : engine::Failure("no version text");
  // Stored before SerVer is asked, so that the version read next belongs to this download. Without
  // a text SerVer isn't asked at all.
  if (text) VI::TarStr() = *text;
  const std::optional<std::string> server = text ? VI::SerVer() : std::nullopt;
  if (!server) {
    StartRoutine(CheckCatalog(runtimeData));
    return;
  }
  engine::LogInfo("checkHandler server version->" + *server);
  const std::string local = Plat::DeviceInfo::GetAppVersion();
  engine::LogInfo("checkHandler local version->" + local);
  // Logging only; the decision rests on the two VersionNumber results below.
  for (const std::string& version : {*server, local}) {
    for (const std::string& run : VersionDigitRuns(version)) engine::LogInfo("Match: " + run);
  }
  const std::int32_t serverNumber = VersionNumber(*server);
  const std::int32_t localNumber = VersionNumber(local);
  engine::LogInfo(fmt::format("checkHandler server->{0} local->{1}", serverNumber, localNumber));
  // Only a strictly lower local number is held back: 120 against 121 is, 121 against 121 is not.
  // In that case no further step is started, and the popup's button just opens the store page.
  if (localNumber < serverNumber) {
    ShowHint("", LauncherText("LC_WORD_NEW_VERSION"), [this] { OpenStorePage(); });
    return;
  }
  StartRoutine(CheckCatalog(runtimeData));
}

// The first two channels append the application's bundle identifier to a prefix from the settings,
// while the others keep a complete page address there. A channel not listed here, or a page
// missing from its setting, opens nothing.
void GameLauncher::OpenStorePage() {
  const engine::BuildSettings& settings = engine::World::Current().Service<engine::BuildSettings>();
  const std::string channel = VI::Channel();
  std::optional<std::string> page;
  if (channel == "Default") {
    page = settings.Text("storePageGooglePlayPrefix").value_or("") +
           Plat::DeviceInfo::GetAppBundleIdentifier();
  } else if (channel == "Myket") {
    page = settings.Text("storePageMyketPrefix").value_or("") +
           Plat::DeviceInfo::GetAppBundleIdentifier();
  } else if (channel == "Tap") {
    page = settings.Text("storePageTap");
  } else if (channel == "Huawei") {
    page = settings.Text("storePageHuawei");
  } else if (channel == "TouTiao") {
    page = settings.Text("storePageTouTiao");
  }
  if (page) Plat::DeviceUtil::OpenURL(*page);
}

// Chooses between downloading the catalog and loading the cached one. The cached file is used only
// if the known hash equals the server's and the file's own MD5 equals that hash too; every other
// case goes through DownloadCatalogs.
engine::Routine GameLauncher::CheckCatalog(engine::RuntimeData runtimeData) {
  const std::string url = ResManager::AGetRemoteCatalogUrl(runtimeData).value_or("");
  engine::LogInfo("checkHandler check catalog url->" + url);
  AsyncOperationHandle check = ResManager::Instance().CheckCatalog(url, AsReferrer());
  co_await Done(check);
  engine::LogInfo(fmt::format("checkHandler status->{0}", StatusText(check)));
  const auto* remote = check.ValueAs<std::string>();
  if (!Succeeded(check) || !remote) {
    ReleaseFailed(check);
    ShowFailure([this, runtimeData] { StartRoutine(CheckCatalog(runtimeData)); });
    co_return;
  }
  const std::string remoteHash = *remote;
  const std::string cachePath = ResManager::AGetCachedCatalogUrl(url);
  const std::string hashPath = CompanionHash(cachePath);
  const std::optional<std::string> cached = CachedHash(cachePath, hashPath);
  engine::LogInfo("checkHandler remoteHash->" + remoteHash + " cachedHash->" + cached.value_or(""));
  // Taken when no hash is known or the server has a new one. The server's hash is written before
  // the download, and DownloadCatalogs removes the old catalog, so the new hash isn't left beside
  // the old file when both steps succeed.
  if (!cached || *cached != remoteHash) {
    if (VI::ClearCache()) Catalog().Bundles().ClearAll();
    if (engine::Status written = engine::WriteFileReplacing(hashPath, remoteHash); !written) {
      engine::LogError(written.error().message);
    }
    DownloadCatalogs(url, cachePath, remoteHash);
  } else if (FileMd5(cachePath) == *cached) {
    co_await UpdateCatalogs(cachePath);
  } else {
    DownloadCatalogs(url, cachePath, remoteHash);
  }
  co_await engine::NextFrame();
}

// Prefers the hash kept in the cache and falls back to the one packed with the application. No
// value means that neither could be read, which CheckCatalog treats as a changed catalog.
std::optional<std::string> GameLauncher::CachedHash(const std::string& cachePath,
                                                    const std::string& hashPath) {
  if (engine::Expected<std::string> kept = engine::ReadWholeFile(hashPath)) return *kept;
  engine::Expected<std::string> packed =
      engine::ReadWholeFile(engine::World::Current().GetPaths().streamingAssetsPath + "/" +
                            GameDefine::ASSET_CATALOG_HASH);
  if (!packed) return std::nullopt;
  std::error_code error;
  // The packed hash describes the packed catalog, so that catalog is put in the cache beside it.
  // If the server still has the same hash, CheckCatalog then finds a matching file and needs no
  // download. An existing cached file is not overwritten.
  if (!fs::exists(cachePath, error) && catalogText && !catalogText->empty()) {
    if (engine::Status seeded = engine::WriteFileReplacing(cachePath, *catalogText); !seeded) {
      engine::LogError(seeded.error().message);
    }
  }
  return *packed;
}

// Starts the download and returns; the completion callback either continues with UpdateCatalogs or
// offers this same call again. The arguments are taken by value and copied into the callbacks,
// since the routine that passed them may have ended by then.
void GameLauncher::DownloadCatalogs(std::string url, std::string cachePath,
                                    std::string remoteHash) {
  engine::LogInfo("downLoadHandler url->" + url + " path->" + cachePath);
  std::error_code ignored;
  // The old catalog goes first, so whatever lies at this path when the download completes is not a
  // leftover from before.
  fs::remove(cachePath, ignored);
  HTTPManager::Instance().DownloadFile(
      url, cachePath,
      [this, url, cachePath, remoteHash](std::shared_ptr<engine::WebRequest> request) {
        // A catalog that is not the one the server's hash names is no catalog at all.
        if (Answered(*request) && FileMd5(cachePath) == remoteHash) {
          StartRoutine(UpdateCatalogs(cachePath));
          return;
        }
        std::error_code ignored;
        // Removes a rejected or partial catalog so that it can't be picked up later from the
        // cache.
        fs::remove(cachePath, ignored);
        engine::LogError("downLoadHandler failed url->" + url);
        ShowFailure(
            [this, url, cachePath, remoteHash] { DownloadCatalogs(url, cachePath, remoteHash); });
      },
      [this](float progress, std::uint64_t, std::uint64_t) {
        engine::LogInfo(fmt::format("downLoadHandler percent->{0}", progress));
        // Rounds down to two decimals of a percent: 0.12345 gives 1234 / 100 = 12.34. Rounding
        // down keeps the line from showing 100 before the download is complete.
        const auto value =
            static_cast<float>(std::floor(static_cast<double>(progress) * 10000) / 100);
        SetProgress(value);
        SetProgressText(LauncherText("LC_WORD_TEXT_VERIFY_RES") + PlainDecimal(value) + "%");
      });
}

// The path and the handle are members because CheckUpdateHandler takes no arguments and is started
// again by later retries, long after this routine has ended.
engine::Routine GameLauncher::UpdateCatalogs(std::string cachePath) {
  updatePath_ = cachePath;
  updateHandler = ResManager::Instance().UpdateCatalogs(cachePath, AsReferrer());
  co_await Done(updateHandler);
  co_await CheckUpdateHandler();
}

}  // namespace Game
