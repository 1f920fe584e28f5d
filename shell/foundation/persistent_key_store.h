#pragma once

#include <optional>
#include <string>

namespace Game {

// A few small texts kept between runs in "versionCode" in the persistent data folder, as
// Lua-table text. Every read and save opens the file anew. A missing, unreadable or rejected
// file counts as empty, and its contents are never logged. A save rewrites the whole file through
// a temporary file beside it, so an interrupted save leaves the old file as it was (and the next
// save removes the temporary it left). A save that cannot write logs its path and cause.
class PersistentKeyStore {
 public:
  static constexpr const char* kFileName = "versionCode";
  static constexpr const char* kTableName = "UnknowName";

  PersistentKeyStore() = delete;

  static std::string FilePath();
  // The stored text of `key`; "0" when there is none.
  static std::string ReadPersistentValue(const std::string& key);
  // Stores `value` under `key`; an absent value removes the key (nothing is written when it is
  // not stored). A key or value that the file's format cannot carry, or a key with white space
  // (the reader drops it), is refused with one error line and the file is left unchanged.
  static void SavePersistentValue(const std::string& key, const std::optional<std::string>& value);
};

}  // namespace Game
