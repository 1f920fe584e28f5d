#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "engine/core/expected.h"
#include "shell/foundation/ordered_slot_map.h"

namespace Common::Utils {

class LuaTextTable;
struct ParsedText;

// Progress report into a ParseResult or WriteResult; answers true once the receiver is done.
using UpdateResult = std::function<bool(float value)>;
// Hands the table under construction to a ParseResult.
using SetResultObj = std::function<void(std::shared_ptr<LuaTextTable> _t)>;
// A sub-table reports +1 or -1 scalars to its parent.
using WriteCountUpdater = std::function<void(std::int32_t _offset)>;

// Counters of one asynchronous parse or write. The worker reports into them while other threads
// poll, so each is a whole atomic value; they live apart from the result so that a worker never
// touches a result its caller has already dropped.
class ResultProgress {
 public:
  explicit ResultProgress(float total) : m_fTotal(total) {}
  bool _Update(float value);
  // The worker's last act, after its last report.
  void End(bool failed);

  std::atomic<float> m_fTotal;
  std::atomic<float> m_fCurrent = 0;
  std::atomic<float> m_fProgress = 0;
  std::atomic<bool> m_bIsDone = false;
  std::atomic<bool> m_bIsFailed = false;
  std::atomic<bool> m_bIsEnded = false;
};

class ParseResult {
 public:
  ParseResult(float _fTotal, UpdateResult& _ur, SetResultObj& _sro);
  ParseResult(const ParseResult&) = delete;
  ParseResult& operator=(const ParseResult&) = delete;

  bool IsDone() const { return m_pProgress->m_bIsDone; }
  // The worker has finished. A parse that ended without being done never will be (a repeated
  // sub-table key, an empty text); the table is then complete as far as the text allowed.
  bool IsEnded() const { return m_pProgress->m_bIsEnded; }
  float Total() const { return m_pProgress->m_fTotal; }
  float Current() const { return m_pProgress->m_fCurrent; }
  float Progress() const { return m_pProgress->m_fProgress; }
  // Set before the worker starts; the table must not be touched until IsDone or IsEnded.
  const std::shared_ptr<LuaTextTable>& Obj() const { return m_pObj; }

 private:
  friend class LuaTextTable;

  void _SetResult(std::shared_ptr<LuaTextTable> _t) { m_pObj = std::move(_t); }

  std::shared_ptr<ResultProgress> m_pProgress;
  std::shared_ptr<LuaTextTable> m_pObj;
};

class WriteResult {
 public:
  WriteResult(float _fTotal, UpdateResult& _ur);

  bool IsDone() const { return m_pProgress->m_bIsDone; }
  // The worker has finished. A write that ended without being done either failed (IsFailed; the
  // file is as it was) or wrote a count that never meets its total (a table without scalars, or
  // a later write of the same table).
  bool IsEnded() const { return m_pProgress->m_bIsEnded; }
  bool IsFailed() const { return m_pProgress->m_bIsFailed; }
  float Total() const { return m_pProgress->m_fTotal; }
  float Current() const { return m_pProgress->m_fCurrent; }
  float Progress() const { return m_pProgress->m_fProgress; }

 private:
  friend class LuaTextTable;

  std::shared_ptr<ResultProgress> m_pProgress;
};

// A tree of text scalars and sub-tables, read from and written as Lua-table text. Keys and values
// are always text; scalars and sub-tables live in separate maps. Tables are shared: every reader
// returns one in a shared_ptr, and a linked sub-table reaches its parent only while it lives.
//
// Reading strips comments and all white space, then walks the text once: a scalar needs a comma
// after it, the first occurrence of a key wins (a repeated sub-table is skipped whole), keyless
// sub-tables are numbered 1, 2, 3. Lengths and parse counts are in UTF-16 code units. Text
// nested deeper than kMaxDepth braces is rejected with std::invalid_argument. Writing puts one
// entry per line, four-space indentation, LF endings, after a UTF-8 byte-order mark, into a
// temporary file beside the target that then replaces it; a failed write is logged as
// "<operation> failed! path = <path> with err = <message>" (never with the table's contents).
//
// An asynchronous call runs on a worker thread of its own; until its result is done or has ended
// the table belongs to that worker. A new asynchronous call on a table and its destructor join the
// last one.
class LuaTextTable : public std::enable_shared_from_this<LuaTextTable> {
 public:
  // The preprocessing pattern; the reader implements it by hand.
  static constexpr std::string_view StrReg = R"(--.*\[\[[\S\s]+\]\]|--.*\n|[\n\r\t\s])";
  static constexpr int kMaxDepth = 200;

  LuaTextTable() = default;
  ~LuaTextTable();
  LuaTextTable(const LuaTextTable&) = delete;
  LuaTextTable& operator=(const LuaTextTable&) = delete;

  static std::shared_ptr<LuaTextTable> ParseFromString(std::string_view _lstr);
  // Throws std::invalid_argument when the stripped text has no "}" after its first "{".
  static std::shared_ptr<LuaTextTable> ParseFromStringEx(std::string_view _lstr);
  // A missing file gives null; a file that cannot be read (or a path holding NUL) throws
  // std::runtime_error.
  static std::shared_ptr<LuaTextTable> ParseFromFile(const std::filesystem::path& _filePath);
  static std::shared_ptr<LuaTextTable> ParseFromFileEx(const std::filesystem::path& _filePath);
  static std::shared_ptr<ParseResult> ParseFromStringAsync(std::string_view _lstr);
  static std::shared_ptr<ParseResult> ParseFromStringExAsync(std::string_view _lstr);
  static std::shared_ptr<ParseResult> ParseFormFileAsync(const std::filesystem::path& _filePath);
  static std::shared_ptr<ParseResult> ParseFormFileExAsync(const std::filesystem::path& _filePath);

  // A file that cannot be written is left as it was and the failure logged; nothing is raised.
  void WriteToFile(const std::filesystem::path& _path);
  void WriteToFileEx(const std::filesystem::path& _path,
                     const std::string& _tabName = "UnknowName");
  std::shared_ptr<WriteResult> WriteToFileAsync(const std::filesystem::path& _path);
  std::shared_ptr<WriteResult> WriteToFileExAsync(const std::filesystem::path& _path,
                                                  const std::string& _tabName = "UnknowName");

  std::optional<std::string> GetField(const std::string& index) const;
  // An absent value removes a present key, or stores an entry without text for a new one.
  bool SetField(const std::string& index, std::optional<std::string> value);
  // The indexer: read gives null when there is none; write links the sub-table to this table.
  std::shared_ptr<LuaTextTable> operator[](const std::string& index) const { return Item(index); }
  std::shared_ptr<LuaTextTable> Item(const std::string& index) const;
  void Item(const std::string& index, std::shared_ptr<LuaTextTable> table);
  void UpdateWriteCount(std::int32_t _offset);

  float TotalParse() const { return static_cast<float>(m_uTotalParse); }
  float CurrentPares() const { return static_cast<float>(m_uCurrentPares); }
  float TotalWrite() const { return static_cast<float>(m_iTotalWrite); }
  float CurrentWrite() const { return static_cast<float>(m_iCurrentWrite); }
  const OrderedSlotMap<std::shared_ptr<LuaTextTable>>& Table() const { return m_dictTable; }
  // Iterates as (key, optional value) views, valid while the table lives unchanged.
  const OrderedSlotMap<SlotText>& Value() const { return m_dictValue; }
  const std::thread& Thread() const { return m_pThread; }
  // Joins the worker it replaces.
  void Thread(std::thread thread);
  const WriteCountUpdater& Updater() const { return m_pUpdater; }
  void Updater(WriteCountUpdater updater) { m_pUpdater = std::move(updater); }

 private:
  friend class LuaTextReader;
  friend class LuaTextWriter;

  // Used by the asynchronous parse: stores the total and the sink, parses nothing.
  LuaTextTable(std::uint64_t total, UpdateResult update);

  // The cut to the braces: what lies strictly between the first "{" and the last "}" (a view
  // into `_lstr`).
  static std::string_view _Preproccess(std::string_view _lstr);
  // Each parses `body`, the whole of `source`'s text or a part of it.
  static std::shared_ptr<LuaTextTable> _ParseFromString(std::shared_ptr<ParsedText> source,
                                                        std::string_view body);
  static std::shared_ptr<LuaTextTable> _ParseFromStringEx(std::shared_ptr<ParsedText> source);
  static std::shared_ptr<ParseResult> _ParseFromStringExAsync(std::shared_ptr<ParsedText> source);
  static std::shared_ptr<ParseResult> StartParse(std::shared_ptr<ParsedText> source,
                                                 std::string_view body);
  std::shared_ptr<WriteResult> StartWrite(std::string operation, std::filesystem::path path,
                                          std::function<engine::Status()> write);

  // The parsed text that keys and scalars read from it borrow; declared first, so it outlives
  // the maps.
  std::shared_ptr<const ParsedText> m_source;
  OrderedSlotMap<SlotText> m_dictValue;
  OrderedSlotMap<std::shared_ptr<LuaTextTable>> m_dictTable;
  UpdateResult m_pParseUpdate;
  UpdateResult m_pWriteUpdate;
  WriteCountUpdater m_pUpdater;
  std::thread m_pThread;
  std::uint64_t m_uTotalParse = 0;
  std::uint64_t m_uCurrentPares = 0;
  std::int64_t m_iTotalWrite = 0;
  std::int64_t m_iCurrentWrite = 0;
};

// ParseFromStringEx, with a text the reader rejects giving null instead of raising: for callers
// to whom such a text counts as no text at all.
std::shared_ptr<LuaTextTable> ParseFromStringExOrNull(std::string_view text);

}  // namespace Common::Utils
