#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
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
  // skipped. Throws std::runtime_error when the file cannot be read.
  static std::string ReadAllText(const std::filesystem::path& path);
  static std::size_t CharacterCount(std::string_view text);
  // Parses `body` into `top`, reporting progress to its parse sink. A value that could complete
  // the sink is held until the table is complete, so the caller never sees it half filled.
  static void Parse(LuaTextTable& top, std::string_view body);

 private:
  LuaTextReader(LuaTextTable& top, std::string_view body);

  // Walks one body into `table`; with a null table it only counts (a dropped sub-table).
  std::uint64_t Walk(std::size_t begin, std::size_t end, LuaTextTable* table);
  std::uint64_t Count(std::size_t begin, std::size_t end);
  std::size_t CloseOf(std::size_t open, std::size_t end) const;
  std::string Key(std::size_t begin, std::size_t end) const;
  std::string Scalar(std::size_t begin, std::size_t end) const;
  void Report(std::uint64_t counted);
  void Finish();
  void Deliver(float value);

  LuaTextTable& top_;
  std::string_view text_;
  std::vector<std::size_t> close_;
  // A dropped sub-table is walked again within its parent, so its count is asked for as
  // often as its parents are dropped; remembering it keeps nested repeats linear.
  std::map<std::pair<std::size_t, std::size_t>, std::uint64_t> counts_;
  std::uint64_t count_ = 0;
};

}  // namespace Common::Utils
