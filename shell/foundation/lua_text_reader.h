#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/foundation/lua_text_table.h"

namespace Common::Utils {

// The reading half of LuaTextTable: preprocessing, file decoding and the single-pass walk.
class LuaTextReader {
 public:
  // Removes comments and every white-space character, as LuaTextTable::StrReg describes.
  static std::string Strip(std::string_view text);
  // Throws std::invalid_argument when braces nest deeper than LuaTextTable::kMaxDepth.
  static void CheckDepth(std::string_view text);
  // The whole file as UTF-8: a leading byte-order mark selects UTF-8, UTF-16 or UTF-32 and is
  // skipped. Nullopt when there is no such file; throws std::runtime_error when it cannot be read.
  static std::optional<std::string> ReadAllText(const std::filesystem::path& path);
  // The length of UTF-8 text in UTF-16 code units: the unit of every length and count here.
  static std::uint64_t Utf16Length(std::string_view text);
  // Parses `body` into `top`, reporting progress to its parse sink. A value that could complete
  // the sink is held until the table is complete, so the caller never sees it half filled.
  static void Parse(LuaTextTable& top, std::string_view body);

 private:
  LuaTextReader(LuaTextTable& top, std::string_view body);

  // Walks one body into `table`; with a null table it only counts (a dropped sub-table).
  std::uint64_t Walk(std::size_t begin, std::size_t end, LuaTextTable* table);
  std::size_t CloseOf(std::size_t open, std::size_t end) const;
  std::string_view Key(std::size_t begin, std::size_t end) const;
  std::string Scalar(std::size_t begin, std::size_t end) const;
  // The first structural character in [at, end), or end.
  std::size_t NextStructural(std::size_t at, std::size_t end) const;
  // The UTF-16 code units of text_[begin, end).
  std::uint64_t Units(std::size_t begin, std::size_t end) const;
  void ReportRange(std::size_t begin, std::size_t end, std::uint64_t units);
  void Report(std::uint64_t counted);
  void Finish(std::uint64_t counted);
  void Deliver(float value);

  LuaTextTable& top_;
  std::string_view text_;
  // Every "{" in text order, with the position of the "}" that matches it (npos for none).
  std::vector<std::pair<std::size_t, std::size_t>> braces_;
  // Whether every byte is one code unit, so a length in units is a length in bytes.
  bool oneUnitPerByte_;
  // Whether a progress sink listens; only then is the count reported as the walk goes.
  bool reporting_;
  // One bit per character: set for ",", "=", "{" and both quotes, where the walk stops.
  std::vector<std::uint64_t> structural_;
  std::uint64_t count_ = 0;
};

}  // namespace Common::Utils
