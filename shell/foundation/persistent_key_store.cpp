#include "shell/foundation/persistent_key_store.h"

#include <array>
#include <memory>
#include <string_view>

#include "engine/core/world.h"
#include "shell/foundation/file_helper.h"
#include "shell/foundation/lua_text_reader.h"
#include "shell/foundation/lua_text_table.h"

namespace Game {

using Common::Utils::FileHelper;
using Common::Utils::LuaTextTable;

namespace {

std::shared_ptr<LuaTextTable> ReadTable() {
  std::optional<std::string> text = FileHelper::SafeReadAllText(PersistentKeyStore::FilePath());
  return text ? Common::Utils::ParseFromStringExOrNull(*text) : nullptr;
}

// Texts that would end a key or value early, or start a comment, a table or an entry.
bool FormatCanCarry(std::string_view text) {
  constexpr std::array<std::string_view, 8> kBreaking{"\"", "'", "=", "{", "}", "[", "]", "--"};
  for (std::string_view breaking : kBreaking) {
    if (text.find(breaking) != std::string_view::npos) return false;
  }
  return true;
}

// The reader drops white space, so a key holding some could never be found again.
bool KeyCanBeFound(const std::string& key) {
  return FormatCanCarry(key) && Common::Utils::LuaTextReader::Strip(key) == key;
}

}  // namespace

std::string PersistentKeyStore::FilePath() {
  return engine::World::Current().GetPaths().persistentDataPath + "/" + kFileName;
}

std::string PersistentKeyStore::ReadPersistentValue(const std::string& key) {
  std::shared_ptr<LuaTextTable> table = ReadTable();
  if (!table) return "0";
  return table->GetField(key).value_or("0");
}

void PersistentKeyStore::SavePersistentValue(const std::string& key,
                                             const std::optional<std::string>& value) {
  if (!KeyCanBeFound(key) || (value && !FormatCanCarry(*value))) {
    engine::LogError(std::string("SavePersistentValue refused a key or value that ") + kFileName +
                     " cannot hold (\" ' = { } [ ] --, or white space in a key)");
    return;
  }
  std::shared_ptr<LuaTextTable> table = ReadTable();
  if (!table) table = std::make_shared<LuaTextTable>();
  // Removing a key that is not stored must not store it without a text.
  if (!value && !table->Value().Contains(key)) return;
  table->SetField(key, value);
  table->WriteToFileEx(FilePath(), kTableName);
}

}  // namespace Game
