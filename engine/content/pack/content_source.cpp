/*
 * Lists the files of a source folder as keys with paths, and gives up the whole listing at the
 * first entry it must refuse. ListSourceFiles vets the folder and picks the iterator type that
 * makes Collect flat or recursive; Collect asks IsSourceFile about each entry before it checks and
 * stores the key. Warnings gather in the caller's vector, so those pushed before a refusal stay
 * there.
 */
#include "engine/content/pack/content_source.h"

#include <algorithm>

#include "engine/core/json.h"
#include "engine/core/path_safety.h"

namespace tarnwick::pack {

namespace fs = std::filesystem;
using engine::Expected;
using engine::Failure;

namespace {

// Whether the entry's bytes belong to the source; an Error for a link to a file outside it.
Expected<bool> IsSourceFile(const fs::path& source, const fs::directory_entry& entry,
                            const std::string& key, bool recursive,
                            std::vector<std::string>& warnings) {
  std::error_code failed;
  // is_symlink looks at the entry itself, not its target, so everything below deals with links
  // alone.
  if (!entry.is_symlink(failed)) return entry.is_regular_file(failed);
  if (!fs::exists(entry.path(), failed)) {
    warnings.push_back("skipped the dangling link " + PrintableName(key));
    return false;
  }
  if (fs::is_directory(entry.path(), failed)) {
    if (recursive) {
      warnings.push_back("skipped the linked folder " + PrintableName(key) +
                         " (links to folders are not followed)");
    }
    return false;
  }
  // Linked folders have already returned, so one that leads outside the source is skipped, while a
  // linked file that does so is refused.
  if (!engine::ResolvesInsideFolder(source, entry.path())) {
    return Failure("the link " + PrintableName(key) + " leads to " +
                   fs::weakly_canonical(entry.path(), failed).string() +
                   ", outside the source folder");
  }
  return fs::is_regular_file(entry.path(), failed);
}

template <class Iterator>
Expected<std::vector<SourceFile>> Collect(const fs::path& source, const fs::path& folder,
                                          bool recursive, std::vector<std::string>& warnings) {
  std::vector<SourceFile> files;
  std::error_code failed;
  for (Iterator at(folder, failed); !failed && at != Iterator(); at.increment(failed)) {
    // This works on the path's text and resolves no link, so a linked file is keyed by where the
    // link stands, not by its target.
    const std::string key = at->path().lexically_relative(source).generic_string();
    Expected<bool> wanted = IsSourceFile(source, *at, key, recursive, warnings);
    if (!wanted) return wanted.error();
    if (!*wanted) continue;
    if (!engine::IsUtf8(key))
      return Failure("the file name " + PrintableName(key) + " is not UTF-8");
    files.push_back({key, at->path()});
  }
  // The error_code overloads do not throw, and a failed step also ends the loop, so this check
  // tells a broken listing from a finished one.
  if (failed) return Failure("cannot list " + folder.string() + ": " + failed.message(), failed);
  // Directory iterators promise no order; sorting makes the result repeatable. The comparison is
  // bytewise, so "B.txt" comes before "a.txt".
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.key < b.key; });
  return files;
}

}  // namespace

std::string PrintableName(const std::string& name) {
  if (engine::IsUtf8(name)) return name;
  static const char* kHex = "0123456789ABCDEF";
  std::string printable;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      printable += c;
    } else {
      // The high and low four bits each pick one digit: byte 0xE9 gives 14 and 9, written "\xE9".
      printable += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
    }
  }
  return printable;
}

Expected<std::vector<SourceFile>> ListSourceFiles(const fs::path& source, const fs::path& folder,
                                                  bool recursive,
                                                  std::vector<std::string>& warnings) {
  std::error_code failed;
  // A file at this path also gives an empty list, not an error.
  if (!fs::is_directory(folder, failed)) return std::vector<SourceFile>{};
  if (folder != source && !engine::ResolvesInsideFolder(source, folder)) {
    return Failure("the folder " + PrintableName(folder.lexically_relative(source).string()) +
                   " leads outside the source folder");
  }
  return recursive ? Collect<fs::recursive_directory_iterator>(source, folder, true, warnings)
                   : Collect<fs::directory_iterator>(source, folder, false, warnings);
}

}  // namespace tarnwick::pack
