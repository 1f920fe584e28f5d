#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/dictionary.h"
#include "engine/core/expected.h"
#include "engine/core/json.h"

namespace engine {
class UnflushedFile;
class WebRequest;
}  // namespace engine

namespace Common::Utils {

// One content file to fetch into the versioned cache, and at the same time its entry in the
// download record: on disk, version h of key k lies at
// <persistent data> + m_Path + "/" + (k up to its last ".") + "/" + h + ".bundle".
// Keys and hashes come from downloaded data, so an item whose key, hashes or target would leave
// the cache folder is refused: it never starts a request and ends as failed.
class DownloadItem : public std::enable_shared_from_this<DownloadItem> {
 public:
  static constexpr std::int32_t CacheCount = 3;
  static constexpr std::int32_t MaxRetryCount = 2;
  static constexpr std::uint64_t ExpectedSpeed = 102400;  // bytes per second

  using Completed = std::function<void(std::shared_ptr<DownloadItem> item)>;

  // An entry as the record reader makes it: no retries or sizes until UpdateItem.
  DownloadItem() = default;
  DownloadItem(const std::string& url, std::string path, std::string hash, std::uint32_t crc = 0,
               std::uint64_t size = 0);

  std::int32_t RetryCount() const { return m_RetryCount; }
  const std::string& Key() const { return m_Key; }
  const std::string& Path() const { return m_Path; }
  void SetPath(std::string path) { m_Path = std::move(path); }
  const std::vector<std::string>& CachedHash() const { return m_CachedHash; }
  const std::string& Hash() const { return m_Hash; }
  const std::vector<std::uint32_t>& CachedCrc() const { return m_CachedCrc; }
  std::uint32_t Crc() const { return m_Crc; }
  bool IsDone() const { return m_IsDone; }
  // The declared size, replaced by the length the server reports.
  std::uint64_t TotalSize() const { return totalSize_; }
  // Never decreases, also across retries.
  std::uint64_t CurrentSize() const { return currentSize_; }
  float Percent() const { return percent_; }

  static std::string GetUrlCachedKey(const std::string& url);
  static std::string GetDownloadUrl(const std::string& key);
  // Whole seconds for one attempt at 100 KiB/s, from 20 to 120; 0 (none) for an unknown size.
  static std::int32_t GetDownloadTimeout(std::uint64_t size);

  // The key up to its last "."; none without one (the cache path then has an empty segment).
  std::optional<std::string> GetCachedFolderName() const;
  std::string GetCachePath(const std::string& hash) const;
  void UpdateItem(std::string path, std::string hash, std::uint32_t crc = 0,
                  std::uint64_t size = 0);
  // A CRC of 0 is not compared; otherwise the last places of hash and CRC must agree.
  bool IsVersionCached(const std::string& hash, std::uint32_t crc = 0) const;
  void UpdateCacedVersion(const std::string& hash, std::uint32_t crc);
  // Calls cb once, when the item has ended: at once when cached or refused, otherwise after at
  // most 1 + MaxRetryCount attempts. A download counts only once its size and CRC are verified;
  // until then it lies beside its target, which a failed attempt leaves as it was.
  void StartDownload(Completed cb);

  // Whether the item may touch the disk; refused, with the reason, when it is not safe.
  engine::Status CheckSafe() const;

 private:
  friend class Downloader;
  template <class J>
  friend void to_json(J& json, const DownloadItem& item);
  template <class J>
  friend void from_json(const J& json, DownloadItem& item);

  void OnDownLooadProgress(float percent, std::uint64_t compBytes = 0,
                           std::uint64_t totalBytes = 0);
  // knownSize: TotalSize when the attempt began.
  void OnAttemptEnded(const engine::WebRequest& request, const std::string& target,
                      std::uint64_t knownSize, const Completed& cb);
  // writtenCrc: of the bytes the transfer wrote to target, none when it is not known.
  bool IsDownloadVerified(const std::string& target, std::optional<std::uint32_t> writtenCrc) const;
  // Renames the downloaded file over target; its flush is left to the download record.
  bool MoveIntoPlace(const std::string& staged, const std::string& target,
                     engine::UnflushedFile file) const;
  void DeleteOldVersions();
  std::string TargetPath() const;
  // A record read from disk may pair lists of different lengths; CRCs it lacks count as unknown.
  void AlignCachedLists();

  std::int32_t m_RetryCount = 0;
  std::string m_Key;
  std::string m_Path;
  std::vector<std::string> m_CachedHash;
  std::string m_Hash;
  std::vector<std::uint32_t> m_CachedCrc;
  std::uint32_t m_Crc = 0;
  bool m_IsDone = false;
  std::uint64_t totalSize_ = 0;
  std::uint64_t currentSize_ = 0;
  float percent_ = 0;
};

ENGINE_JSON_FIELDS(DownloadItem, m_Key, m_Path, m_CachedHash, m_Hash, m_CachedCrc, m_Crc, m_IsDone)

class Downloader;

// What the caller watches of a batch; without a downloader it is neither done nor successful.
struct DownloadResult {
  std::shared_ptr<Downloader> m_Downloader;

  bool IsDone() const;
  bool IsSuccess() const;
  std::uint64_t TotalSize() const;
  std::uint64_t CurrentSize() const;
  // With a total of 0: 1 once done, else 0.
  float Percent() const;
};

// One batch of items, at most DownloadCount at a time; the first item that fails all its
// attempts aborts the batch: running items finish, waiting ones are counted as failed. The static
// part is the download record of the current World, loaded from CachedFile on first use and
// replaced whole (engine::WriteFileReplacing) at the end of a frame after items succeeded: at
// once when no download runs any more, else at most once a second.
class Downloader : public std::enable_shared_from_this<Downloader> {
 public:
  static constexpr std::int32_t DownloadCount = 5;
  using CachedMap = engine::Dictionary<std::string, std::shared_ptr<DownloadItem>>;

  Downloader() = default;

  static std::string CachedDir();
  static std::string CachedFile();
  // An unreadable or invalid record file gives an empty record; entries that are not safe are
  // dropped, each with one error line.
  static CachedMap& CachedList();
  static bool IsUrlCached(const std::string& url, const std::string& hash, std::uint32_t crc = 0);
  // The recorded entry's cache path of that version (cached or not); without an entry, or for
  // a path that would leave the cache folder, the url itself.
  static std::string GetUrlCachedPath(const std::string& url, const std::string& hash);
  // Starts the batch at once; a key given twice is fetched once. The record is written only
  // when an item succeeds.
  static DownloadResult CreateDownload(const std::vector<std::shared_ptr<DownloadItem>>& items);
  // A record that cannot be written is logged as one error line and its file deleted; the
  // record in memory stays.
  static void SerializationCachedFile();

  std::int32_t TotalCount() const { return totalCount_; }
  std::int32_t SucceesCount() const { return succeesCount_; }
  std::int32_t FailedCount() const { return failedCount_; }
  std::int32_t DoneCount() const { return static_cast<std::int32_t>(DoneList.size()); }
  bool IsDone() const { return DoneCount() >= TotalCount(); }
  std::uint64_t TotalSize() const { return m_TotalSize; }
  std::uint64_t CurrentSize() const;

 private:
  // The record's entry to fetch for a given item, or nullptr when that version is cached.
  static std::shared_ptr<DownloadItem> EntryToFetch(const std::shared_ptr<DownloadItem>& item);
  void Reset();
  void StartNextDownloadItem();
  void DownLoadItemCompleted(std::shared_ptr<DownloadItem> item);

  std::int32_t totalCount_ = 0;
  std::int32_t succeesCount_ = 0;
  std::int32_t failedCount_ = 0;
  bool IsAbort = false;
  std::deque<std::shared_ptr<DownloadItem>> DownloadItems;
  std::vector<std::shared_ptr<DownloadItem>> Downloading;
  std::vector<std::shared_ptr<DownloadItem>> DoneList;
  std::uint64_t m_TotalSize = 0;
};

}  // namespace Common::Utils
