/*
 * Resolves paths beneath the current World's persistent data folder, reads and writes whole files
 * there, and checks the JSON wrapper around stored objects. PrepareFile yields the full path that
 * WriteFile and ReadFile then take. CheckType expects a "type" string and a "data" entry, and
 * reports a mismatch as a SerializationException, which IsSerializationFailure groups with the
 * JSON library's own errors.
 */
#include "shell/foundation/binary_serialize.h"

#include <fmt/format.h>

#include <string_view>

#include "engine/core/file_io.h"
#include "engine/core/path_safety.h"
#include "engine/core/world.h"

namespace Common::Template {

namespace fs = std::filesystem;

// Rewrites both arguments: "a\b/c.bin" leaves "a/b" in path and "/c.bin" in name, slash included.
// Without any separator, path becomes empty and name has no slash.
void BinarySerialize::FormatPath(std::string& path, std::string& name) {
  std::string slashed;
  slashed.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '\\') {
      slashed += path[i];
      continue;
    }
    slashed += '/';
    if (i + 1 < path.size() && path[i + 1] == '\\') ++i;  // a doubled back-slash is one separator
  }
  size_t last = slashed.rfind('/');
  if (last == std::string::npos) {
    name = slashed;
    path.clear();
    return;
  }
  name = slashed.substr(last);
  path = slashed.substr(0, last);
}

fs::path BinarySerialize::PrepareFile(const std::string& path, const char* logFormat) {
  engine::World& world = engine::World::Current();
  const std::string& persistent = world.GetPaths().persistentDataPath;
  if (persistent.empty()) throw std::logic_error("The persistent data folder is not set");
  std::string folderPart = path;
  std::string name;
  FormatPath(folderPart, name);
  const std::string folder = persistent + "/" + folderPart;
  // No separator is added here, because name brings its own slash; for a bare file name, folder
  // already ends in one.
  const std::string file = folder + name;
  if (engine::Status usable = engine::CheckUsablePath(file); !usable) {
    throw std::invalid_argument("BinarySerialize refuses the path: " + usable.error().message);
  }

  // Both sides are resolved first, so ".." and links in existing parts count by where they lead.
  // This comes before create_directories, so a refused path leaves no folder behind.
  const fs::path root = fs::weakly_canonical(persistent);
  if (!engine::IsInsideFolder(root, fs::weakly_canonical(file))) {
    throw std::invalid_argument(
        "BinarySerialize refuses a path outside the persistent data folder: " + path);
  }
  if (!fs::exists(folder)) fs::create_directories(folder);
  world.GetLog().Info(fmt::format(fmt::runtime(logFormat), file));
  return file;
}

// Replaced whole, so a failed or interrupted write leaves the old file as it was.
void BinarySerialize::WriteFile(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  const engine::Status written = engine::WriteFileReplacing(
      file, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
  engine::ThrowIfFailed(written);
}

std::vector<std::uint8_t> BinarySerialize::ReadFile(const fs::path& file) {
  const engine::Expected<std::string> bytes = engine::ReadWholeFile(file);
  if (bytes) return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
  if (bytes.error().IsNotFound()) {
    throw std::runtime_error("Could not find file '" + file.string() + "'");
  }
  throw std::runtime_error(bytes.error().message);
}

void BinarySerialize::CheckType(const engine::Json& stored, const std::string& expected) {
  auto type = stored.find("type");
  // The order matters: type may be dereferenced only after the comparison with end().
  if (!stored.is_object() || type == stored.end() || !type->is_string() ||
      stored.find("data") == stored.end()) {
    throw SerializationException("The file does not hold a serialized object");
  }
  if (type->get<std::string>() != expected) {
    throw SerializationException("The file holds a " + type->get<std::string>() + ", not a " +
                                 expected);
  }
}

bool BinarySerialize::IsSerializationFailure(const std::exception& failure) {
  // Casting pointers gives null for other exception types instead of throwing.
  return dynamic_cast<const engine::Json::exception*>(&failure) ||
         dynamic_cast<const SerializationException*>(&failure);
}

}  // namespace Common::Template
