#include "shell/content/downloader.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <system_error>
#include <unordered_set>
#include <vector>

#include "engine/content/catalog_data.h"
#include "engine/content/content_catalog.h"
#include "engine/core/file_flushes.h"
#include "engine/core/file_io.h"
#include "engine/core/path_safety.h"
#include "engine/core/routine.h"
#include "engine/core/world.h"
#include "engine/web/file_download_handler.h"
#include "engine/web/web_request.h"
#include "shell/content/http_manager.h"
#include "shell/foundation/coroutine_controller.h"
#include "shell/foundation/file_helper.h"
#include "shell/foundation/game_define.h"
#include "shell/foundation/serialization.h"

namespace Common::Utils {

namespace fs = std::filesystem;
using engine::WebRequestResult;
using RecordFile = Common::Template::Serialization<std::string, DownloadItem>;

namespace {

constexpr std::int32_t kMinTimeout = 20;
constexpr std::int32_t kMaxTimeout = 120;

// While downloads go on, the record file is written at most this often: each write flushes to
// disk, and a crash in between costs only the downloads since the last one.
constexpr std::chrono::seconds kRecordWriteInterval(1);

// The download record of one World; unset until its first use.
struct DownloadRecord {
  std::optional<Downloader::CachedMap> list;
  bool writeDue = false;  // items succeeded since the file was last written
  std::chrono::steady_clock::time_point lastWrite;
  std::int32_t downloading = 0;  // items running in all batches
};

engine::World& CurrentWorld() { return engine::World::Current(); }
const std::string& PersistentDataPath() { return CurrentWorld().GetPaths().persistentDataPath; }

std::string CdnPrefix() { return Game::GameDefine::ASSETS_CDN_URL() + "/"; }

bool IsInsideCacheFolder(const std::string& path) {
  return engine::ResolvesInsideFolder(PersistentDataPath() + Downloader::CachedDir(), path);
}

// Where an attempt lands until its file has been verified, so a file already at the target (a
// version on disk, or the old file of an item without a hash) survives a bad download.
std::string StagingPath(const std::string& target) { return target + ".download"; }

template <class T>
std::ptrdiff_t LastIndexOf(const std::vector<T>& list, const T& value) {
  auto found = std::find(list.rbegin(), list.rend(), value);
  return found == list.rend() ? -1 : std::distance(found, list.rend()) - 1;
}

Downloader::CachedMap ReadRecord(const std::string& text) {
  Downloader::CachedMap record;
  const RecordFile read = engine::FromJson<RecordFile>(text);
  for (const auto& [key, item] : read.ToDictionary()) {
    engine::Status safe =
        key == item.Key() ? item.CheckSafe() : engine::Failure("it is filed under the key " + key);
    if (!safe) {
      engine::LogError("Download record entry " + item.Key() + " dropped: " + safe.error().message);
      continue;
    }
    record.emplace(key, std::make_shared<DownloadItem>(item));
  }
  return record;
}

// Replaced whole, so that a crash leaves the old record or the new one, never a part.
engine::Status WriteRecordFile(const std::string& file, const std::string& text) {
  const fs::path folder = fs::path(file).parent_path();
  std::error_code failed;
  fs::create_directories(folder, failed);
  if (failed) {
    return engine::Failure(
        "cannot create folder: " + failed.message() + " [" + folder.string() + "]", failed);
  }
  return engine::WriteFileReplacing(file, text);
}

Downloader::CachedMap LoadRecord() {
  const std::string file = Downloader::CachedFile();
  if (!FileHelper::FileExists(file)) return {};
  // An unreadable file has been reported by the read itself.
  std::optional<std::string> text = FileHelper::SafeReadAllText(file);
  if (!text) return {};
  try {
    return ReadRecord(*text);
  } catch (const std::exception& error) {
    engine::LogError("Download record " + file + " is not valid, starting empty: " + error.what());
    return {};
  }
}

bool RecordWriteIsDue(const DownloadRecord& record) {
  return record.downloading == 0 ||
         std::chrono::steady_clock::now() - record.lastWrite >= kRecordWriteInterval;
}

// Every item that succeeds is on disk before the record lists it, so a later write records it
// as well as one at once; a crash before it costs the download again, never a record of a
// missing file. Written at the end of the frame once due: at once when no download runs.
engine::Routine WriteRecordWhenDue() {
  const DownloadRecord& record = CurrentWorld().Service<DownloadRecord>();
  do {
    co_await engine::EndOfFrame();
  } while (record.writeDue && !RecordWriteIsDue(record));
  if (record.writeDue) Downloader::SerializationCachedFile();
}

void WriteRecordSoon() {
  DownloadRecord& record = CurrentWorld().Service<DownloadRecord>();
  if (record.writeDue) return;
  record.writeDue = true;
  CoroutineController::Instance().StartRoutine(WriteRecordWhenDue());
}

void CountDownloading(std::int32_t change) {
  CurrentWorld().Service<DownloadRecord>().downloading += change;
}

}  // namespace

DownloadItem::DownloadItem(const std::string& url, std::string path, std::string hash,
                           std::uint32_t crc, std::uint64_t size)
    : m_RetryCount(MaxRetryCount),
      m_Key(GetUrlCachedKey(url)),
      m_Path(std::move(path)),
      m_Hash(std::move(hash)),
      m_Crc(crc),
      totalSize_(size) {}

std::string DownloadItem::GetUrlCachedKey(const std::string& url) {
  const std::string prefix = CdnPrefix();
  std::string key = url;
  for (std::size_t at; (at = key.find(prefix)) != std::string::npos;) key.erase(at, prefix.size());
  return key;
}

std::string DownloadItem::GetDownloadUrl(const std::string& key) { return CdnPrefix() + key; }

std::int32_t DownloadItem::GetDownloadTimeout(std::uint64_t size) {
  if (size == 0) return 0;
  const std::uint64_t seconds = size / ExpectedSpeed;
  return static_cast<std::int32_t>(std::clamp<std::uint64_t>(seconds, kMinTimeout, kMaxTimeout));
}

std::optional<std::string> DownloadItem::GetCachedFolderName() const {
  const std::size_t dot = m_Key.rfind('.');
  if (dot == std::string::npos) return std::nullopt;
  return m_Key.substr(0, dot);
}

std::string DownloadItem::GetCachePath(const std::string& hash) const {
  return PersistentDataPath() + m_Path + "/" + GetCachedFolderName().value_or("") + "/" + hash +
         ".bundle";
}

void DownloadItem::UpdateItem(std::string path, std::string hash, std::uint32_t crc,
                              std::uint64_t size) {
  m_Path = std::move(path);
  m_Hash = std::move(hash);
  m_Crc = crc;
  totalSize_ = size;
  currentSize_ = 0;
  m_RetryCount = MaxRetryCount;
}

bool DownloadItem::IsVersionCached(const std::string& hash, std::uint32_t crc) const {
  const std::ptrdiff_t at = LastIndexOf(m_CachedHash, hash);
  if (at < 0 || !m_IsDone) return false;
  return crc == 0 || at == LastIndexOf(m_CachedCrc, crc);
}

void DownloadItem::UpdateCacedVersion(const std::string& hash, std::uint32_t crc) {
  AlignCachedLists();
  auto found = std::find(m_CachedHash.begin(), m_CachedHash.end(), hash);
  if (found != m_CachedHash.end()) {
    m_CachedCrc[static_cast<std::size_t>(found - m_CachedHash.begin())] = crc;
    return;
  }
  m_CachedHash.push_back(m_Hash);
  m_CachedCrc.push_back(m_Crc);
}

engine::Status DownloadItem::CheckSafe() const {
  using engine::Failure;
  if (!engine::IsSafeRelativeName(m_Key)) {
    return Failure("the key " + m_Key + " is not a safe name");
  }
  if (!m_Hash.empty() && !engine::IsBundleHash(m_Hash)) {
    return Failure("the hash " + m_Hash + " is bad");
  }
  for (const std::string& hash : m_CachedHash) {
    if (!engine::IsBundleHash(hash)) return Failure("the cached hash " + hash + " is bad");
  }
  if (!IsInsideCacheFolder(TargetPath())) return Failure("its path leaves the cache folder");
  return {};
}

std::string DownloadItem::TargetPath() const {
  return m_Hash.empty() ? m_Path : GetCachePath(m_Hash);
}

void DownloadItem::AlignCachedLists() { m_CachedCrc.resize(m_CachedHash.size(), 0); }

void DownloadItem::DeleteOldVersions() {
  AlignCachedLists();
  std::vector<std::string> dropped;
  while (m_CachedHash.size() >= static_cast<std::size_t>(CacheCount)) {
    dropped.push_back(m_CachedHash.front());
    m_CachedHash.erase(m_CachedHash.begin());
    m_CachedCrc.erase(m_CachedCrc.begin());
  }
  if (dropped.empty()) return;
  // The record stops listing them before their files go, so a crash in between costs a stray
  // file, never a record that lists a missing one (nor one that lists them should no item of
  // the batch succeed).
  Downloader::SerializationCachedFile();
  for (const std::string& hash : dropped) {
    // A record written elsewhere may list a hash twice; its file belongs to the later place too.
    if (std::find(m_CachedHash.begin(), m_CachedHash.end(), hash) == m_CachedHash.end()) {
      FileHelper::SafeDeleteFile(GetCachePath(hash));
    }
  }
}

void DownloadItem::StartDownload(Completed cb) {
  if (engine::Status safe = CheckSafe(); !safe) {
    engine::LogError("DownloadFile refused " + m_Key + ": " + safe.error().message);
    m_IsDone = false;
    cb(shared_from_this());
    return;
  }
  if (!m_Hash.empty() && IsVersionCached(m_Hash, m_Crc)) {
    cb(shared_from_this());
    return;
  }
  // Two old versions stay, so with the new one at most CacheCount lie on disk.
  if (!m_Hash.empty()) DeleteOldVersions();
  engine::LogInfo("DownloadFile Hash->" + m_Hash + " Path->" + m_Path + "!");
  const std::string target = TargetPath();
  const std::int32_t timeout = GetDownloadTimeout(totalSize_);
  m_IsDone = false;
  const std::string url = GetDownloadUrl(m_Key);
  engine::LogInfo("DownloadFile " + url + " -> " + target);
  std::shared_ptr<DownloadItem> self = shared_from_this();
  HTTPManager::Instance().DownloadFile(
      url, StagingPath(target),
      [self, target, knownSize = totalSize_,
       cb = std::move(cb)](std::shared_ptr<engine::WebRequest> request) {
        self->OnAttemptEnded(*request, target, knownSize, cb);
      },
      [self](float progress, std::uint64_t compBytes, std::uint64_t totalBytes) {
        self->OnDownLooadProgress(progress, compBytes, totalBytes);
      },
      timeout, engine::FileDownloadFlush::ByCaller);
}

void DownloadItem::OnAttemptEnded(const engine::WebRequest& request, const std::string& target,
                                  std::uint64_t knownSize, const Completed& cb) {
  // The length of an error answer is not the file's; the next attempt is checked against and
  // timed by the size known before.
  if (request.Result() == WebRequestResult::ProtocolError) totalSize_ = knownSize;
  const std::string staged = StagingPath(target);
  auto* file = request.DownloadHandlerAs<engine::FileDownloadHandler>();
  const std::optional<std::uint32_t> writtenCrc =
      file ? std::optional(file->WrittenCrc()) : std::nullopt;
  std::optional<engine::UnflushedFile> unflushed =
      file ? file->TakeUnflushed() : std::optional<engine::UnflushedFile>();
  m_IsDone = request.IsDone() && request.Result() == WebRequestResult::Success && unflushed &&
             IsDownloadVerified(staged, writtenCrc) &&
             MoveIntoPlace(staged, target, std::move(*unflushed));
  if (!m_IsDone && m_RetryCount > 0) {
    --m_RetryCount;
    StartDownload(cb);
    return;
  }
  if (m_IsDone && !m_Hash.empty()) UpdateCacedVersion(m_Hash, m_Crc);
  cb(shared_from_this());
}

// A file that is not what was announced never counts as cached, and is not kept.
bool DownloadItem::IsDownloadVerified(const std::string& target,
                                      std::optional<std::uint32_t> writtenCrc) const {
  std::error_code failed;
  const std::uint64_t size = fs::file_size(target, failed);
  std::string mismatch;
  if (failed) {
    mismatch = "it cannot be read: " + failed.message();
  } else if (totalSize_ != 0 && size != totalSize_) {
    mismatch = fmt::format("its size {0} is not {1}", size, totalSize_);
  } else if (m_Crc != 0 && writtenCrc != m_Crc) {
    mismatch = fmt::format("its CRC is not {0}", m_Crc);
  }
  if (mismatch.empty()) return true;
  engine::LogError("DownloadFile " + target + " failed verification: " + mismatch);
  FileHelper::SafeDeleteFile(target);
  return false;
}

bool DownloadItem::MoveIntoPlace(const std::string& staged, const std::string& target,
                                 engine::UnflushedFile file) const {
  engine::FileFlushes& flushes = CurrentWorld().Service<engine::FileFlushes>();
  // A file the record may list already is only ever replaced by a whole one.
  if (FileHelper::FileExists(target)) {
    if (engine::Status flushed = flushes.FlushNow(file); !flushed) {
      engine::LogError("DownloadFile " + target +
                       " cannot be replaced: " + flushed.error().message);
      FileHelper::SafeDeleteFile(staged);
      return false;
    }
  }
  if (!FileHelper::SafeRenameFile(staged, target)) {
    FileHelper::SafeDeleteFile(staged);
    return false;
  }
  // Flushed soon, in the same folder; the record waits for that before it lists the file.
  flushes.Add(std::move(file));
  return true;
}

void DownloadItem::OnDownLooadProgress(float percent, std::uint64_t compBytes,
                                       std::uint64_t totalBytes) {
  if (totalBytes != 0 && totalBytes != totalSize_) {
    engine::LogWarning(fmt::format("Url->{0} init size->{1} real size->{2}", GetDownloadUrl(m_Key),
                                   totalSize_, totalBytes));
  }
  percent_ = percent;
  currentSize_ = std::max(currentSize_, compBytes);
  if (totalBytes != 0) totalSize_ = totalBytes;
}

bool DownloadResult::IsDone() const { return m_Downloader && m_Downloader->IsDone(); }

bool DownloadResult::IsSuccess() const { return IsDone() && m_Downloader->FailedCount() <= 0; }

std::uint64_t DownloadResult::TotalSize() const {
  return m_Downloader ? m_Downloader->TotalSize() : 0;
}

std::uint64_t DownloadResult::CurrentSize() const {
  return m_Downloader ? m_Downloader->CurrentSize() : 0;
}

float DownloadResult::Percent() const {
  if (TotalSize() == 0) return IsDone() ? 1.0f : 0.0f;
  return static_cast<float>(CurrentSize()) / static_cast<float>(TotalSize());
}

std::string Downloader::CachedDir() {
  return "/" + CurrentWorld().Service<engine::ContentCatalog>().CacheFolderName();
}

std::string Downloader::CachedFile() {
  return PersistentDataPath() + CachedDir() + "/CachedFiles.txt";
}

Downloader::CachedMap& Downloader::CachedList() {
  DownloadRecord& record = CurrentWorld().Service<DownloadRecord>();
  if (!record.list) {
    record.list = LoadRecord();
    for (auto& [key, item] : *record.list) item->AlignCachedLists();
  }
  return *record.list;
}

bool Downloader::IsUrlCached(const std::string& url, const std::string& hash, std::uint32_t crc) {
  const CachedMap& record = CachedList();
  auto found = record.find(DownloadItem::GetUrlCachedKey(url));
  return found != record.end() && found->second->IsVersionCached(hash, crc);
}

std::string Downloader::GetUrlCachedPath(const std::string& url, const std::string& hash) {
  const CachedMap& record = CachedList();
  auto found = record.find(DownloadItem::GetUrlCachedKey(url));
  if (found == record.end() || !engine::IsBundleHash(hash)) return url;
  std::string path = found->second->GetCachePath(hash);
  return IsInsideCacheFolder(path) ? path : url;
}

void Downloader::SerializationCachedFile() {
  DownloadRecord& record = CurrentWorld().Service<DownloadRecord>();
  record.writeDue = false;
  record.lastWrite = std::chrono::steady_clock::now();
  auto copy = std::make_shared<RecordFile::Dictionary>();
  for (const auto& [key, item] : CachedList()) copy->emplace(key, *item);
  const std::string file = CachedFile();
  std::string text;
  try {
    text = engine::ToJson(RecordFile(copy), true);
  } catch (const std::exception& error) {
    // A text that is not UTF-8 cannot be written as JSON; the item that brought it still ended.
    engine::LogError("Download record " + file + " cannot be written: " + error.what());
    FileHelper::SafeDeleteFile(file);
    return;
  }
  // The record lists only files on the disk: those it lists newly are flushed first.
  engine::Status written = CurrentWorld().Service<engine::FileFlushes>().WaitUntilFlushed();
  if (written) written = WriteRecordFile(file, text);
  if (written) return;
  // Worded as FileHelper's writers word a failure, so a failed record reads as any failed write.
  engine::LogError(fmt::format("SafeWriteAllText failed! path = {0} with err = {1}", file,
                               written.error().message));
  // An old record may list versions deleted since; without one every file is fetched again.
  FileHelper::SafeDeleteFile(file);
}

std::shared_ptr<DownloadItem> Downloader::EntryToFetch(const std::shared_ptr<DownloadItem>& item) {
  // A refused item stays out of the record and fails when it starts.
  if (!item->CheckSafe()) return item;
  CachedMap& record = CachedList();
  auto found = record.find(item->Key());
  if (found == record.end()) {
    record.emplace(item->Key(), item);
    return item;
  }
  const std::shared_ptr<DownloadItem>& entry = found->second;
  if (entry->IsVersionCached(item->Hash(), item->Crc())) return nullptr;
  entry->UpdateItem(item->Path(), item->Hash(), item->Crc(), item->TotalSize());
  return entry;
}

DownloadResult Downloader::CreateDownload(const std::vector<std::shared_ptr<DownloadItem>>& items) {
  auto downloader = std::make_shared<Downloader>();
  std::unordered_set<std::string> keys;
  for (const std::shared_ptr<DownloadItem>& item : items) {
    // A repeated key would fetch the same file twice and count its size twice.
    if (!keys.insert(item->Key()).second) continue;
    if (item->Path().empty()) item->SetPath(CachedDir());
    if (std::shared_ptr<DownloadItem> entry = EntryToFetch(item)) {
      downloader->DownloadItems.push_back(std::move(entry));
    }
    downloader->m_TotalSize += item->TotalSize();
  }
  downloader->Downloading.clear();
  downloader->DoneList.clear();
  downloader->Reset();
  downloader->StartNextDownloadItem();
  return DownloadResult{downloader};
}

std::uint64_t Downloader::CurrentSize() const {
  std::uint64_t size = 0;
  for (const auto& item : DownloadItems) size += item->CurrentSize();
  for (const auto& item : Downloading) size += item->CurrentSize();
  for (const auto& item : DoneList) size += item->CurrentSize();
  return size;
}

void Downloader::Reset() {
  succeesCount_ = 0;
  failedCount_ = 0;
  IsAbort = false;
  totalCount_ = static_cast<std::int32_t>(DownloadItems.size());
}

void Downloader::StartNextDownloadItem() {
  if (DoneCount() < TotalCount() && !DownloadItems.empty()) {
    // Items that end within StartDownload come back here; the places were counted before.
    const auto places = DownloadCount - static_cast<std::int32_t>(Downloading.size());
    std::shared_ptr<Downloader> self = shared_from_this();
    for (std::int32_t started = 0; started < places && !DownloadItems.empty() && !IsAbort;
         ++started) {
      std::shared_ptr<DownloadItem> item = DownloadItems.front();
      DownloadItems.pop_front();
      Downloading.push_back(item);
      CountDownloading(1);
      item->StartDownload([self](std::shared_ptr<DownloadItem> ended) {
        self->DownLoadItemCompleted(std::move(ended));
      });
    }
  } else if (IsDone()) {
    engine::LogInfo("Download Completed!!");
    engine::LogInfo(fmt::format("Download Succees Count->{0}!!", succeesCount_));
    engine::LogInfo(fmt::format("Download Failed Count->{0}!!", failedCount_));
  }
}

void Downloader::DownLoadItemCompleted(std::shared_ptr<DownloadItem> item) {
  auto running = std::find(Downloading.begin(), Downloading.end(), item);
  if (running != Downloading.end()) {
    Downloading.erase(running);
    CountDownloading(-1);
  }
  if (item->IsDone()) {
    ++succeesCount_;
    WriteRecordSoon();
    engine::LogInfo("Download Item Success!!");
  } else {
    IsAbort = true;
    ++failedCount_;
    engine::LogInfo("Download Item Failed!!");
  }
  DoneList.push_back(std::move(item));
  if (IsAbort) {
    if (!Downloading.empty()) return;
    failedCount_ += static_cast<std::int32_t>(DownloadItems.size());
    DoneList.insert(DoneList.end(), DownloadItems.begin(), DownloadItems.end());
    DownloadItems.clear();
  }
  StartNextDownloadItem();
}

}  // namespace Common::Utils
