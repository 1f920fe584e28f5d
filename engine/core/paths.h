#pragma once

#include <string>

namespace engine {

// The folders a World reads and writes. Each is an absolute path without a trailing "/".
struct Paths {
  std::string persistentDataPath;   // the application's writable data folder
  std::string streamingAssetsPath;  // the files packed with the application (read-only)
  std::string temporaryCachePath;   // scratch files that may be deleted between runs
};

}  // namespace engine
