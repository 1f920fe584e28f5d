#pragma once

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <system_error>

namespace bench {

// A folder of one bench run's own under the temporary folder ("tarnwick-bench-<name>-XXXXXX"),
// removed with everything in it when the run ends, so that runs neither collide nor leave trees
// behind.
class BenchFolder {
 public:
  explicit BenchFolder(const std::string& name) {
    std::string pattern =
        (std::filesystem::temp_directory_path() / ("tarnwick-bench-" + name + "-XXXXXX")).string();
    if (!::mkdtemp(pattern.data())) {
      throw std::system_error(errno, std::generic_category(), "mkdtemp " + pattern);
    }
    path_ = pattern;
  }
  ~BenchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  BenchFolder(const BenchFolder&) = delete;
  BenchFolder& operator=(const BenchFolder&) = delete;

  const std::filesystem::path& Path() const { return path_; }
  // A folder below this one, made when missing.
  std::filesystem::path Sub(const std::string& name) const {
    std::filesystem::path sub = path_ / name;
    std::filesystem::create_directories(sub);
    return sub;
  }

 private:
  std::filesystem::path path_;
};

}  // namespace bench
