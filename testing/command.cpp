#include "testing/command.h"

#include <sys/wait.h>

#include <cstdlib>

#include "testing/files.h"

namespace testing {

CommandResult RunCommand(const std::string& command, const std::filesystem::path& scratch) {
  std::filesystem::create_directories(scratch);
  const std::filesystem::path out = scratch / "command.out";
  const std::filesystem::path err = scratch / "command.err";
  const int status =
      std::system((command + " > '" + out.string() + "' 2> '" + err.string() + "'").c_str());
  CommandResult result;
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = ReadText(out);
  result.err = ReadText(err);
  return result;
}

}  // namespace testing
