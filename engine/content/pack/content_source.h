#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/expected.h"

namespace tarnwick::pack {

// One file of a content source folder: its key ("/"-separated, relative to the source folder)
// and where its bytes are.
struct SourceFile {
  std::string key;
  std::filesystem::path path;
};

// The files in `folder` (at any depth when `recursive`), keyed relative to `source`, sorted by
// key; none when the folder does not exist. `source` must be resolved (canonical) and be or hold
// `folder`, which must not lead out of it. A link is followed only to a file inside the source:
// a link to a file outside is refused, naming it; a dangling link is skipped with a warning, and
// so is a link to a folder below the top level (never followed, so that no loop can form). A
// name that is not UTF-8 is refused, naming it.
engine::Expected<std::vector<SourceFile>> ListSourceFiles(const std::filesystem::path& source,
                                                          const std::filesystem::path& folder,
                                                          bool recursive,
                                                          std::vector<std::string>& warnings);

// The name as it can be printed: itself when it is UTF-8, else with every byte above 0x7F
// written "\xNN".
std::string PrintableName(const std::string& name);

}  // namespace tarnwick::pack
