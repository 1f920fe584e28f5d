#include "testing/dev_server_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "testing/files.h"

namespace testing {

namespace {

std::vector<std::string> Lines(const std::filesystem::path& file) {
  std::vector<std::string> lines;
  std::istringstream text(ReadText(file));
  std::string line;
  // Only whole lines: the server may be writing the last one.
  while (std::getline(text, line) && !text.eof()) lines.push_back(line);
  return lines;
}

}  // namespace

DevServerProcess::DevServerProcess(const std::filesystem::path& executable,
                                   const std::vector<std::string>& options,
                                   const std::filesystem::path& scratch)
    : out_(scratch / "devserver.out"), err_(scratch / "devserver.err") {
  std::filesystem::create_directories(scratch);
  std::vector<std::string> arguments{executable.string()};
  arguments.insert(arguments.end(), options.begin(), options.end());
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const int out = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls between fork and exec: the test may have threads.
    dup2(out, STDOUT_FILENO);
    dup2(err, STDERR_FILENO);
    execv(argv[0], argv.data());
    _exit(127);
  }
  close(out);
  close(err);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    std::vector<std::string> lines = Lines(out_);
    if (!lines.empty()) {
      address_ = lines.front();
      return;
    }
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

DevServerProcess::~DevServerProcess() {
  if (pid_ <= 0) return;
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

int DevServerProcess::Port() const {
  const std::size_t colon = address_.rfind(':');
  return colon == std::string::npos ? 0 : std::stoi(address_.substr(colon + 1));
}

std::vector<std::string> DevServerProcess::Requests() const {
  std::vector<std::string> lines = Lines(out_);
  if (!lines.empty()) lines.erase(lines.begin());
  return lines;
}

int DevServerProcess::RequestCount(const std::string& path) const {
  int count = 0;
  for (const std::string& line : Requests()) count += RequestPath(line) == path;
  return count;
}

std::string DevServerProcess::Errors() const { return ReadText(err_); }

std::string RequestPath(const std::string& line) {
  const std::size_t space = line.find(' ');
  const std::size_t arrow = line.find(" -> ");
  if (space == std::string::npos || arrow == std::string::npos || arrow < space) return {};
  const std::string target = line.substr(space + 1, arrow - space - 1);
  return target.substr(0, target.find('?'));
}

}  // namespace testing
