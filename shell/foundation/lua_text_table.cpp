/*
 * Turns Lua-table text into trees of shared tables and writes them back, on the caller's thread or
 * on a worker. A parse prepares the text, cuts it to its braces in the Ex forms, matches braces,
 * counts UTF-16 units and hands the body to LuaTextReader; the body is a view into the prepared
 * text, so the two travel together. Asynchronous forms do all but the final walk before their
 * thread starts. Workers report through a shared ResultProgress and end it last, and a table joins
 * its worker before taking another or being destroyed.
 */
#include "shell/foundation/lua_text_table.h"

#include <fmt/format.h>

#include <stdexcept>
#include <utility>

#include "engine/core/log.h"
#include "engine/core/world.h"
#include "shell/foundation/lua_text_reader.h"
#include "shell/foundation/lua_text_writer.h"

namespace Common::Utils {

bool ResultProgress::_Update(float value) {
  m_fCurrent = value;
  const float total = m_fTotal;
  // A total of zero leaves the fraction at 0, so an empty text ends without being done.
  if (total != 0) m_fProgress = value / total;
  // Equal floats divide to exactly 1: 12 of 12 is done, 11 of 12 is not. Nothing clears the flag
  // again.
  if (m_fProgress == 1.0f) m_bIsDone = true;
  return m_bIsDone;
}

void ResultProgress::End(bool failed) {
  // Stored before the ended flag, so a thread that sees IsEnded also reads the final IsFailed.
  m_bIsFailed = failed;
  m_bIsEnded = true;
}

ParseResult::ParseResult(float _fTotal, UpdateResult& _ur, SetResultObj& _sro)
    : m_pProgress(std::make_shared<ResultProgress>(_fTotal)) {
  // The sink shares ownership of the counters, not of the result, so it stays valid after the
  // caller drops the result.
  _ur = [progress = m_pProgress](float value) { return progress->_Update(value); };
  // This one holds the result by plain address, so it must be called while the result lives;
  // StartParse calls it at once.
  _sro = [this](std::shared_ptr<LuaTextTable> _t) { _SetResult(std::move(_t)); };
}

WriteResult::WriteResult(float _fTotal, UpdateResult& _ur)
    : m_pProgress(std::make_shared<ResultProgress>(_fTotal)) {
  _ur = [progress = m_pProgress](float value) { return progress->_Update(value); };
}

LuaTextTable::LuaTextTable(std::uint64_t total, UpdateResult update)
    : m_pParseUpdate(std::move(update)), m_uTotalParse(total) {}

// Destroying a joinable std::thread ends the process, and the worker still uses the members, so it
// is joined before they go.
LuaTextTable::~LuaTextTable() { Thread(std::thread()); }

void LuaTextTable::Thread(std::thread thread) {
  // Assigning over a joinable std::thread would end the process. Must not be called from the
  // worker itself, which would then wait for its own end.
  if (m_pThread.joinable()) m_pThread.join();
  m_pThread = std::move(thread);
}

std::shared_ptr<LuaTextTable> LuaTextTable::ParseFromString(std::string_view _lstr) {
  std::shared_ptr<ParsedText> source = LuaTextReader::Prepare(_lstr);
  // Taken before `source` is moved from; moving the pointer leaves the text where it is, so the
  // view stays valid.
  const std::string_view body = source->Text();
  return _ParseFromString(std::move(source), body);
}

std::shared_ptr<LuaTextTable> LuaTextTable::ParseFromStringEx(std::string_view _lstr) {
  return _ParseFromStringEx(LuaTextReader::Prepare(_lstr));
}

std::shared_ptr<LuaTextTable> LuaTextTable::ParseFromFile(const std::filesystem::path& _filePath) {
  const std::optional<std::string> text = LuaTextReader::ReadAllText(_filePath);
  return text ? ParseFromString(*text) : nullptr;
}

std::shared_ptr<LuaTextTable> LuaTextTable::ParseFromFileEx(
    const std::filesystem::path& _filePath) {
  const std::optional<std::string> text = LuaTextReader::ReadAllText(_filePath);
  if (!text) return nullptr;
  // Logged before the parse, so a text that is then refused appears in the log too.
  engine::LogInfo(fmt::format("{0} ReadAllText-->[{1}][{2}]", _filePath.string(),
                              LuaTextReader::Utf16Length(*text), *text));
  return ParseFromStringEx(*text);
}

std::shared_ptr<ParseResult> LuaTextTable::ParseFromStringAsync(std::string_view _lstr) {
  std::shared_ptr<ParsedText> source = LuaTextReader::Prepare(_lstr);
  const std::string_view body = source->Text();
  return StartParse(std::move(source), body);
}

std::shared_ptr<ParseResult> LuaTextTable::ParseFromStringExAsync(std::string_view _lstr) {
  return _ParseFromStringExAsync(LuaTextReader::Prepare(_lstr));
}

std::shared_ptr<ParseResult> LuaTextTable::ParseFormFileAsync(
    const std::filesystem::path& _filePath) {
  const std::optional<std::string> text = LuaTextReader::ReadAllText(_filePath);
  return text ? ParseFromStringAsync(*text) : nullptr;
}

std::shared_ptr<ParseResult> LuaTextTable::ParseFormFileExAsync(
    const std::filesystem::path& _filePath) {
  const std::optional<std::string> text = LuaTextReader::ReadAllText(_filePath);
  return text ? ParseFromStringExAsync(*text) : nullptr;
}

std::string_view LuaTextTable::_Preproccess(std::string_view _lstr) {
  const std::size_t open = _lstr.find('{');
  // In "Cfg={a=1,}" the "{" is at 4 and the last "}" at 9, so the cut is the 4 characters from 5,
  // "a=1,". Without a "{" the cut starts at 0.
  const std::size_t start = open == std::string_view::npos ? 0 : open + 1;
  const std::size_t close = _lstr.rfind('}');
  // "{}" passes with start and close both 1 and gives an empty body; "}{" has start 2 and close 0
  // and is refused.
  if (close == std::string_view::npos || close < start) {
    throw std::invalid_argument("Lua-table text has no \"}\" after its first \"{\"");
  }
  return _lstr.substr(start, close - start);
}

std::shared_ptr<LuaTextTable> LuaTextTable::_ParseFromString(std::shared_ptr<ParsedText> source,
                                                             std::string_view body) {
  LuaTextReader::BracePairs braces = LuaTextReader::MatchBraces(body);
  auto table = std::make_shared<LuaTextTable>();
  // Counts the body alone, so what the Ex forms cut away is not part of the total.
  table->m_uTotalParse = LuaTextReader::Utf16Length(*source, body);
  LuaTextReader::Parse(*table, source, body, std::move(braces));
  return table;
}

std::shared_ptr<LuaTextTable> LuaTextTable::_ParseFromStringEx(std::shared_ptr<ParsedText> source) {
  const std::string_view body = _Preproccess(source->Text());
  return _ParseFromString(std::move(source), body);
}

std::shared_ptr<ParseResult> LuaTextTable::_ParseFromStringExAsync(
    std::shared_ptr<ParsedText> source) {
  const std::string_view body = _Preproccess(source->Text());
  return StartParse(std::move(source), body);
}

std::shared_ptr<ParseResult> LuaTextTable::StartParse(std::shared_ptr<ParsedText> source,
                                                      std::string_view body) {
  // Done on the caller's thread: an exception raised here reaches the caller, while one leaving a
  // thread function would end the process.
  LuaTextReader::BracePairs braces = LuaTextReader::MatchBraces(body);
  const std::uint64_t total = LuaTextReader::Utf16Length(*source, body);
  UpdateResult update;
  SetResultObj setResult;
  // The constructor fills `update` and `setResult`, so the result has to exist before the table
  // that takes the sink.
  auto result = std::make_shared<ParseResult>(static_cast<float>(total), update, setResult);
  // Plain new, because std::make_shared cannot reach the private constructor.
  std::shared_ptr<LuaTextTable> table(new LuaTextTable(total, std::move(update)));
  // Must come before the worker starts, since the result's table pointer is not guarded against
  // concurrent access.
  setResult(table);
  // The table joins its worker when destroyed, so the worker may hold it by address.
  LuaTextTable* target = table.get();
  // `source` is captured to keep the text behind `body` alive. A shared pointer to the table here
  // could leave the worker dropping the last reference and joining itself.
  table->Thread(std::thread([target, source = std::move(source), body, braces = std::move(braces),
                             progress = result->m_pProgress]() mutable {
    LuaTextReader::Parse(*target, source, body, std::move(braces));
    // Last, so that whoever sees IsEnded finds the walk over.
    progress->End(false);
  }));
  return result;
}

namespace {

// The log of the World in which a write began; a worker must not look for it later.
engine::Log* CurrentLog() {
  engine::World* world = engine::World::CurrentOrNull();
  return world ? &world->GetLog() : nullptr;
}

void LogWriteFailure(engine::Log* log, std::string_view operation,
                     const std::filesystem::path& path, const engine::Status& written) {
  // Without a World there is no log and the failure is dropped here; asynchronous callers still
  // see it in IsFailed.
  if (written || !log) return;
  log->Error(fmt::format("{0} failed! path = {1} with err = {2}", operation, path.string(),
                         written.error().message));
}

}  // namespace

void LuaTextTable::WriteToFile(const std::filesystem::path& _path) {
  LogWriteFailure(CurrentLog(), "WriteToFile", _path, LuaTextWriter::WriteToFile(*this, _path));
}

void LuaTextTable::WriteToFileEx(const std::filesystem::path& _path, const std::string& _tabName) {
  LogWriteFailure(CurrentLog(), "WriteToFileEx", _path,
                  LuaTextWriter::WriteToFileEx(*this, _path, _tabName));
}

std::shared_ptr<WriteResult> LuaTextTable::WriteToFileAsync(const std::filesystem::path& _path) {
  // The path is copied because the caller's may be gone before the worker runs; `this` is enough
  // for the table, as its destructor joins the worker.
  return StartWrite("WriteToFileAsync", _path,
                    [this, _path] { return LuaTextWriter::WriteToFile(*this, _path); });
}

std::shared_ptr<WriteResult> LuaTextTable::WriteToFileExAsync(const std::filesystem::path& _path,
                                                              const std::string& _tabName) {
  return StartWrite("WriteToFileExAsync", _path, [this, _path, _tabName] {
    return LuaTextWriter::WriteToFileEx(*this, _path, _tabName);
  });
}

std::shared_ptr<WriteResult> LuaTextTable::StartWrite(std::string operation,
                                                      std::filesystem::path path,
                                                      std::function<engine::Status()> write) {
  // The previous worker still reads this table and owns its write sink.
  Thread(std::thread());
  UpdateResult update;
  // Read after the join above, so the total belongs to this write alone.
  auto result = std::make_shared<WriteResult>(TotalWrite(), update);
  m_pWriteUpdate = std::move(update);
  // Captures are evaluated on the calling thread, which is where CurrentLog must look.
  Thread(std::thread([write = std::move(write), operation = std::move(operation),
                      path = std::move(path), log = CurrentLog(), progress = result->m_pProgress] {
    const engine::Status written = write();
    // Logged before End, so the message is out by the time a caller sees the write ended.
    LogWriteFailure(log, operation, path, written);
    progress->End(!written);
  }));
  return result;
}

std::optional<std::string> LuaTextTable::GetField(const std::string& index) const {
  const SlotText* value = m_dictValue.Find(index);
  // A missing key and an entry without text give the same answer; m_dictValue tells them apart.
  if (!value || value->IsAbsent()) return std::nullopt;
  return std::string(value->View());
}

bool LuaTextTable::SetField(const std::string& index, std::optional<std::string> value) {
  const bool present = m_dictValue.Contains(index);
  // Skipped only for a present key with no new value, which is erased below. A new key counts +1
  // even without text, a replaced value changes no count, and an erased one counts -1.
  if (!present || value)
    m_dictValue.Set(index, value ? SlotText::Owned(*value) : SlotText::Absent());
  if (!present) {
    UpdateWriteCount(1);
  } else if (!value) {
    m_dictValue.Erase(index);
    UpdateWriteCount(-1);
  }
  return true;
}

std::shared_ptr<LuaTextTable> LuaTextTable::Item(const std::string& index) const {
  const std::shared_ptr<LuaTextTable>* table = m_dictTable.Find(index);
  return table ? *table : nullptr;
}

void LuaTextTable::Item(const std::string& index, std::shared_ptr<LuaTextTable> table) {
  if (!table) throw std::invalid_argument("LuaTextTable: a sub-table must be given");
  // The parent owns the sub-table, so the way back is weak: a strong pointer would form a cycle
  // that never frees either. Linking replaces any earlier updater, so a table linked twice reports
  // to the last parent only.
  table->m_pUpdater = [parent = weak_from_this()](std::int32_t _offset) {
    if (const auto alive = parent.lock()) alive->UpdateWriteCount(_offset);
  };
  m_dictTable.Set(index, std::move(table));
}

void LuaTextTable::UpdateWriteCount(std::int32_t _offset) {
  m_iTotalWrite += _offset;
  // Each parent does the same in turn, so one new scalar two levels down adds 1 to three tables,
  // up to the one without an updater.
  if (m_pUpdater) m_pUpdater(_offset);
}

std::shared_ptr<LuaTextTable> ParseFromStringExOrNull(std::string_view text) {
  try {
    return LuaTextTable::ParseFromStringEx(text);
  } catch (const std::exception&) {
    return nullptr;
  }
}

}  // namespace Common::Utils
