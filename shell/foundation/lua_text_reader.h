#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/foundation/lua_text_table.h"

namespace Common::Utils {

// A stripped text and the keys its parse made up (the numbers of keyless sub-tables): the bytes
// that the keys and scalars of every table parsed from it borrow. Those tables keep it alive.
struct ParsedText {
  // Written once by the strip, never read before it is written: not filled beforehand.
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
  // Every byte above ASCII lies in [highBegin, highEnd): lengths in UTF-16 units of a part
  // outside it are its lengths in bytes.
  std::size_t highBegin = 0;
  std::size_t highEnd = 0;
  // madeKeys[k] is the decimal text of k + 1; a deque, so earlier ones never move.
  std::deque<std::string> madeKeys;
  // The slots and indexes of the parsed tables' scalars, until a change makes one grow.
  Arena arena;

  std::string_view Text() const { return {bytes.get(), size}; }
  // Whether `part`, a part of Text(), is all ASCII.
  bool IsAscii(std::string_view part) const {
    const auto begin = static_cast<std::size_t>(part.data() - bytes.get());
    return highBegin >= highEnd || begin + part.size() <= highBegin || begin >= highEnd;
  }
};

// The reading half of LuaTextTable: preprocessing, file decoding and the single-pass walk.
class LuaTextReader {
 public:
  // Removes comments and every white-space character, as LuaTextTable::StrReg describes.
  static std::string Strip(std::string_view text);
  // Strips `text` for a parse.
  static std::shared_ptr<ParsedText> Prepare(std::string_view text);
  // Every "{" in text order, with the position of the "}" that matches it (npos for none).
  using BracePairs = std::vector<std::pair<std::size_t, std::size_t>>;
  // Throws std::invalid_argument when braces nest deeper than LuaTextTable::kMaxDepth.
  static BracePairs MatchBraces(std::string_view text);
  // The whole file as UTF-8: a leading byte-order mark selects UTF-8, UTF-16 or UTF-32 and is
  // skipped. Nullopt when there is no such file; throws std::runtime_error when it cannot be read.
  static std::optional<std::string> ReadAllText(const std::filesystem::path& path);
  // The length of UTF-8 text in UTF-16 code units: the unit of every length and count here.
  static std::uint64_t Utf16Length(std::string_view text);
  // The same for `body`, a part of `source`'s text.
  static std::uint64_t Utf16Length(const ParsedText& source, std::string_view body);
  // Parses `body`, a part of `source`'s text, into `top`, reporting progress to its parse sink.
  // A value that could complete the sink is held until the table is complete, so the caller
  // never sees it half filled.
  static void Parse(LuaTextTable& top, const std::shared_ptr<ParsedText>& source,
                    std::string_view body, BracePairs braces);

 private:
  LuaTextReader(LuaTextTable& top, const std::shared_ptr<ParsedText>& source, std::string_view body,
                BracePairs braces);

  // Walks one body into `table`; with a null table it only counts (a dropped sub-table).
  std::uint64_t Walk(std::size_t begin, std::size_t end, LuaTextTable* table);
  // Stores the scalars pending from `from` on, the first of each key winning, and drops them
  // from the list.
  void StoreScalars(LuaTextTable& table, std::size_t from);
  std::size_t CloseOf(std::size_t open, std::size_t end) const;
  std::string_view Key(std::size_t begin, std::size_t end) const;
  std::string_view Scalar(std::size_t begin, std::size_t end) const;
  // The decimal text of the `number`th keyless sub-table.
  std::string_view MadeKey(std::uint64_t number);
  // The first ",", "=" or "{" from `at` on, or a position at or past `end` when none lies before
  // it; flips `oddQuotes` for every quote character, double or single, passed on the way.
  std::size_t NextStop(std::size_t at, std::size_t end, bool& oddQuotes);
  void LoadBlock(std::size_t base);
  // The UTF-16 code units of text_[begin, end).
  std::uint64_t Units(std::size_t begin, std::size_t end) const;
  void ReportRange(std::size_t begin, std::size_t end, std::uint64_t units);
  void Report(std::uint64_t counted);
  void Finish(std::uint64_t counted);
  void Deliver(float value);

  LuaTextTable& top_;
  const std::shared_ptr<ParsedText>& source_;
  std::string_view text_;
  BracePairs braces_;
  // Whether every byte is one code unit, so a length in units is a length in bytes.
  bool oneUnitPerByte_;
  // Whether a progress sink listens; only then is the count reported as the walk goes.
  bool reporting_;
  // The scalars of the tables being walked, in text order, each table's after its parent's: a
  // table stores them once its body is done, into an index sized for them all at once.
  struct Pending {
    std::string_view key;
    std::string_view value;
  };
  std::vector<Pending> pending_;
  // The stops (",", "=", "{") and the quote characters of one block of the body, a bit per byte:
  // found once for all the walks that pass through it.
  static constexpr std::size_t kBlock = 64;
  struct Block {
    std::size_t base = SIZE_MAX;
    std::uint64_t stops = 0;
    std::uint64_t quotes = 0;
  };
  Block block_;
  std::uint64_t count_ = 0;
};

}  // namespace Common::Utils
