#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/expected.h"
#include "shell/foundation/lua_text_table.h"

namespace Common::Utils {

// The writing half of LuaTextTable: one entry per line, scalars before sub-tables. The file is
// replaced whole (through a temporary beside it), so a reader never sees half a file; a failure
// leaves the target as it was and never completes the table's write sink.
class LuaTextWriter {
 public:
  static engine::Status WriteToFile(LuaTextTable& table, const std::filesystem::path& path);
  static engine::Status WriteToFileEx(LuaTextTable& table, const std::filesystem::path& path,
                                      const std::string& tabName);

 private:
  explicit LuaTextWriter(LuaTextTable& top);

  static engine::Status Replace(const std::filesystem::path& target, LuaTextTable& top,
                                const std::function<void(LuaTextWriter&)>& body);
  void Scalars(const LuaTextTable& table, const std::string& indent);
  void Tables(const LuaTextTable& table, const std::string& indent, int depth);
  void CountLine();
  void Finish();
  void Deliver(float value);

  LuaTextTable& top_;
  std::ostringstream out_;
  // The tables from the one the write began on down to the one being written.
  std::vector<LuaTextTable*> chain_;
  float total_;
  // The first count that could complete the sink; it waits until the file is in place.
  std::optional<std::int64_t> heldFrom_;
};

}  // namespace Common::Utils
