#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace Common::Utils {

// The shell's file-system facade. Paths are plain texts; an empty text stands for an absent path.
//
// Every "Safe" operation catches every failure, writes one error line naming itself, the path and
// the failure's message to the current World's log, and returns false (or nullopt) instead.
// A path holding a NUL character is such a failure for every operation (the file system would cut
// it short and act on another file): the Safe operations log it, the existence tests give false
// and CheckFileDir raises it.
// Texts are UTF-8: writes emit no byte-order mark; reads skip one (UTF-8, UTF-16 or UTF-32, either
// byte order) and convert from its encoding, and otherwise pass the bytes through as UTF-8.
// Recursive operations never follow a symlink to a directory: the link is an entry of the tree,
// never a way out of it. "Clearing attributes" makes a file readable and writable by its owner.
class FileHelper {
 public:
  FileHelper() = delete;

  static bool FileExists(const std::string& path);
  static bool DirExists(const std::string& path);
  // From the last "/" (kept) to the last "." (dropped); nullopt without both or when the "."
  // comes first.
  static std::optional<std::string> GetFileNameFromUrl(const std::string& url);
  // Creates the directory that would hold filePath (with its parents); failures reach the caller.
  static bool CheckFileDir(const std::string& filePath);

  // A failed write of bytes or lines may leave a partial file; a failed text write removes it.
  static bool SafeWriteAllBytes(const std::string& outFile,
                                const std::vector<std::uint8_t>& outBytes);
  static bool SafeWriteAllLines(const std::string& outFile,
                                const std::vector<std::string>& outLines);
  static bool SafeWriteAllText(const std::string& outFile, const std::string& text);

  // A missing file gives nullopt without a log line. Lines end at "\n", "\r" or "\r\n".
  static std::optional<std::vector<std::uint8_t>> SafeReadAllBytes(const std::string& inFile);
  static std::optional<std::vector<std::string>> SafeReadAllLines(const std::string& inFile);
  static std::optional<std::string> SafeReadAllText(const std::string& inFile);
  // Standard Base64 (RFC 4648, padded, no line breaks) of the file's bytes.
  static std::optional<std::string> SafeReadAllBase64(const std::string& inFile);

  // Deletes the directory with everything in it (when present) and creates it again, empty.
  static bool SafeClearDir(const std::string& folderPath);
  // True also when there was nothing to delete.
  static bool SafeDeleteDir(const std::string& folderPath);
  // Deletes every file below folderPath whose name matches reg ("*" any run, "?" one character;
  // "*.*" matches every name, also one without a point).
  static bool SafeDeleteFiles(const std::string& folderPath, const std::string& reg = "*.*");
  static bool SafeDeleteFile(const std::string& filePath);
  // The destination is replaced only once the source's contents are complete beside it, so a
  // failed move or copy leaves the old destination as it was.
  static bool SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName);
  static bool SafeCopyFile(const std::string& fromFile, const std::string& toFile);
  // Copies every file below fromDir matching reg (as for SafeDeleteFiles) to the same relative
  // path below toDir.
  static bool SafeCopyDir(const std::string& fromDir, const std::string& toDir,
                          const std::string& reg = "*.*");
  // Files below path, in all subdirectories. On a failure logs its message and returns the count
  // reached so far.
  static std::int64_t GetFilesCount(const std::string& path);

 private:
  static void DeleteDirectory(const std::filesystem::path& folder);
};

}  // namespace Common::Utils
