// Steps L2 to L6: the content server through the gateways, privacy consent, the catalog hash.
#include <fmt/format.h>

#include <algorithm>
#include <exception>
#include <filesystem>

#include "engine/core/file_io.h"
#include "engine/core/log.h"
#include "engine/core/world.h"
#include "engine/web/web_request.h"
#include "shell/foundation/game_define.h"
#include "shell/launcher/game_launcher.h"
#include "shell/launcher/launcher_waits.h"
#include "shell/launcher/server_list_data.h"
#include "shell/platform/device_info.h"
#include "shell/platform/device_util.h"
#include "shell/platform/privacy_consent.h"

namespace Game {

namespace {

using namespace LauncherWaits;
using Common::Utils::HTTPManager;
using Common::Utils::TextMap;
using VI = GameDefine::VersionInfo;

// The consent step's state: which privacy downloads ended, which texts arrived whole, and
// whether the dialog was shown.
struct ConsentState {
  // The three vectors run parallel to privacy_files(): index i names the same policy in each. They
  // start with two entries because later code assigns by index and never grows them, so a third
  // policy file needs a third entry in each.
  std::vector<std::string> txts{"", ""};
  std::vector<bool> ended{false, false};
  std::vector<bool> downloaded{false, false};
  bool shown = false;
};

Plat::PrivacyConsent& ConsentHook() {
  return engine::World::Current().Service<Plat::PrivacyConsent>();
}

ConsentState& Consent() { return engine::World::Current().Service<ConsentState>(); }

std::string CachedFile(const std::string& name) {
  return GameDefine::ASSET_CACHED_PATH() + "/" + name;
}

// The error_code overload reports through its argument instead of throwing, so removing a file
// that was never written is harmless.
void RemoveFile(const std::string& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

bool IsWebAddress(const std::string& url) {
  return url.starts_with("http://") || url.starts_with("https://");
}

}  // namespace

// The order counts: it indexes ConsentState and sets the order in which the dialog receives the
// texts.
const std::vector<std::string>& GameLauncher::privacy_files() {
  static const std::vector<std::string> files{"policy_1.html", "policy_2.html"};
  return files;
}

std::vector<std::string>& GameLauncher::privacy_txts() { return Consent().txts; }

// Packs the parameters into the single field "data", walks the gateways, then goes on to the
// agreement step whether or not one of them named a server.
engine::Routine GameLauncher::CheckCDN() {
  TextMap params;
  params.insert_or_assign("locale", VI::Locale());
  params.insert_or_assign("device", VI::Device());
  params.insert_or_assign("platform", VI::Platform());
  params.insert_or_assign("country_id", Plat::DeviceInfo::GetCountry());
  TextMap form;
  form.insert_or_assign("data", HTTPManager::Instance().EncodeParams(params));
  if (GameDefine::IsMidVersion() || GameDefine::IsMyketVersion()) formatStr = kShortFormat;
  std::string described;
  for (const auto& [key, value] : params) described += key + "=" + value + "&";
  engine::LogInfo("CheckCDN params->" + described + " app version->" + VI::AppVer());
  co_await GetDownloadServerUrl(0, form);
  ShowAgreement();
  co_await engine::NextFrame();
}

// Each call asks one gateway and recurses to the next index after a failed request or a refused
// answer. The walk ends at an accepted server or past the end of the list. The form is taken by
// value so that it lives in the coroutine across the suspensions.
engine::Routine GameLauncher::GetDownloadServerUrl(std::size_t index, TextMap form) {
  const std::vector<std::string> gateways = GameDefine::CDN();
  if (index >= gateways.size()) co_return;
  HTTPManager::HEADERS()->insert_or_assign("clientv", VI::AppVer());
  std::shared_ptr<engine::WebRequest> request =
      HTTPManager::Instance().SendGet(gateways[index], HTTPManager::HEADERS().get(), form);
  co_await request->Send();
  if (request->Result() != engine::WebRequestResult::Success) {
    engine::LogError(request->Error());
  } else if (TakeContentServer(*request)) {
    co_await engine::NextFrame();
    co_return;
  }
  co_await GetDownloadServerUrl(index + 1, std::move(form));
}

// Adopts the first listed server and returns true, or changes nothing and returns false, which
// sends the caller on to the next gateway. Decoding may throw, so it is caught here and counts as
// a refusal.
bool GameLauncher::TakeContentServer(const engine::WebRequest& answer) {
  ServerListData data;
  try {
    data = HTTPManager::Instance().DecodeResult<ServerListData>(answer);
  } catch (const std::exception& error) {
    engine::LogError(
        fmt::format("gateway answer of {0} cannot be read: {1}", answer.Url(), error.what()));
    return false;
  }
  // An empty list has to be turned away before front() is read below.
  if (data.update_servers.empty()) return false;
  if (!IsWebAddress(data.update_servers.front())) {
    engine::LogError("gateway names a content server that is not a web address: " +
                     data.update_servers.front());
    return false;
  }
  GameDefine::SetASSETS_CDN_URL(data.update_servers.front());
  return true;
}

// Goes straight to the catalog hash unless this is the TapTap channel without a stored consent.
void GameLauncher::ShowAgreement() {
  Reset();
  if (!GameDefine::IsTapTapVersion() || ReadPersistentValue("app_agreen") == "1") {
    DwonCatalogHash();
    return;
  }
  // The Java side's consent message resumes the flow through the device layer's hook.
  awaitingConsent_ = true;
  ConsentHook().launcherWaiting = true;
  ConsentHook().resumeLauncher = [this] { OnPrivacyConsent(); };
  DwonPrivacy();
}

void GameLauncher::DwonPrivacy() {
  ConsentState& consent = Consent();
  consent.shown = false;
  for (std::size_t i = 0; i < privacy_files().size(); ++i) {
    consent.ended[i] = false;
    consent.downloaded[i] = false;
    const std::string path = CachedFile(privacy_files()[i]);
    // The callback runs after the loop has moved on, so it copies i and path. It captures no
    // launcher and finds its state through Consent().
    HTTPManager::Instance().DownloadFile(GameDefine::ASSETS_CDN_URL() + "/" + privacy_files()[i],
                                         path,
                                         [i, path](std::shared_ptr<engine::WebRequest> request) {
                                           // Only a whole, successful answer is a policy text;
                                           // anything else must never be shown.
                                           Consent().ended[i] = true;
                                           Consent().downloaded[i] = Answered(*request);
                                           if (!Consent().downloaded[i]) RemoveFile(path);
                                           ShowPrivacy();
                                         });
  }
}

// Runs after each finished download. With one text in and the other still loading, it finds one
// missing and changes nothing on screen; the call that finds both shows the dialog once.
void GameLauncher::ShowPrivacy() {
  ConsentState& consent = Consent();
  if (consent.shown) return;
  bool missing = false;
  for (std::size_t i = 0; i < privacy_files().size(); ++i) {
    engine::Expected<std::string> text = consent.downloaded[i]
                                             ? engine::ReadWholeFile(CachedFile(privacy_files()[i]))
                                             : engine::Failure("not downloaded");
    if (text) {
      consent.txts[i] = *text;
    } else {
      missing = true;
    }
  }
  const bool allEnded = std::ranges::all_of(consent.ended, [](bool ended) { return ended; });
  if (!missing) {
    consent.shown = true;
    Plat::DeviceUtil::ShowPrivacy(consent.txts);
  }
  // The texts are never kept: once shown, or once no dialog can be shown with them.
  if (!missing || allEnded) {
    // If one policy ends in a 404, the other's file goes too, and the launcher keeps waiting.
    for (const std::string& name : privacy_files()) RemoveFile(CachedFile(name));
  }
}

bool GameLauncher::WaitingForConsent() const { return ConsentHook().launcherWaiting; }

void GameLauncher::OnPrivacyConsent() {
  // DwonCatalogHash clears the flag, so a repeated consent message does nothing.
  if (awaitingConsent_) DwonCatalogHash();
}

// Both roads, with and without the dialog, meet here. The waiting flags drop before the download
// starts, and CheckAddressable follows whatever the response was.
void GameLauncher::DwonCatalogHash() {
  ConsentHook().launcherWaiting = false;
  awaitingConsent_ = false;
  HTTPManager::Instance().DownloadFile(
      GameDefine::ASSETS_CDN_URL() + "/" + kCatalogHashFile, CachedFile(kCatalogHashFile),
      [this](std::shared_ptr<engine::WebRequest> request) {
        engine::LogInfo(fmt::format("DwonCatalogHash download result->{0} {1}", request->Url(),
                                    request->ResponseCode()));
        StartRoutine(CheckAddressable());
      });
}

}  // namespace Game
