#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing {

// A tarnwick-devserver started as a child process for one test, its standard output kept in a
// file below `scratch`, stopped (SIGTERM, then waited for) by the destructor. The constructor
// waits up to ten seconds for the address line; Started() says whether it came.
class DevServerProcess {
 public:
  DevServerProcess(const std::filesystem::path& executable, const std::vector<std::string>& options,
                   const std::filesystem::path& scratch);
  ~DevServerProcess();
  DevServerProcess(const DevServerProcess&) = delete;
  DevServerProcess& operator=(const DevServerProcess&) = delete;

  bool Started() const { return !address_.empty(); }
  // "http://127.0.0.1:<port>"; empty when it did not start.
  const std::string& Address() const { return address_; }
  int Port() const;

  // The request lines logged so far ("GET /catalog_1000.hash -> 200, 32 bytes"), oldest first.
  std::vector<std::string> Requests() const;
  // How many requests for `path` (the target without its query) were logged so far.
  int RequestCount(const std::string& path) const;
  // What it printed on standard error so far.
  std::string Errors() const;

 private:
  std::filesystem::path out_;
  std::filesystem::path err_;
  pid_t pid_ = -1;
  std::string address_;
};

// The path of one logged request line; empty for a line that is not one.
std::string RequestPath(const std::string& line);

}  // namespace testing
