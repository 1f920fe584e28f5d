/*
 * Checks DefaultDataFolder with made-up environments, so the results do not depend on the
 * machine's own variables.
 */
#include "app/data_folder.h"

#include <gtest/gtest.h>

#include <map>

namespace tarnwick {
namespace {

TEST(DefaultDataFolder, IsPerApplicationUnderTheUsersDataHome) {
  struct Case {
    std::map<std::string, std::string> environment;
    std::string folder;
  };
  // XDG_DATA_HOME wins when it is absolute; missing, empty and relative values must all fall back
  // to HOME.
  const Case cases[] = {
      {{{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/tarnwick/com.a.b"},
      {{{"HOME", "/home/u"}}, "/home/u/.local/share/tarnwick/com.a.b"},
      {{{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/tarnwick/com.a.b"},
      {{{"XDG_DATA_HOME", "relative"}, {"HOME", "/home/u"}},
       "/home/u/.local/share/tarnwick/com.a.b"},
  };
  for (const Case& c : cases) {
    // The returned pointer refers to a string inside the case's map, which outlives the call.
    auto environment = [&](const char* name) {
      auto found = c.environment.find(name);
      return found == c.environment.end() ? nullptr : found->second.c_str();
    };
    auto folder = DefaultDataFolder("com.a.b", environment);
    ASSERT_TRUE(folder) << folder.error().message;
    EXPECT_EQ(folder->string(), c.folder);
  }
}

TEST(DefaultDataFolder, RefusesWhatCannotNameOneFolder) {
  // HOME is valid here, so a refusal in the loop below can only come from the identifier.
  auto home = [](const char* name) { return std::string(name) == "HOME" ? "/home/u" : nullptr; };
  // A missing identifier has its own message, while an empty one counts as a bad name. The others
  // cover climbing out, a nested path and a space.
  const std::pair<std::optional<std::string>, std::string> cases[] = {
      {std::nullopt, "appIdentifier is missing"},
      {"..", "is not one plain folder name"},
      {"a/../../etc", "is not one plain folder name"},
      {"my app", "is not one plain folder name"},
      {"", "is not one plain folder name"},
  };
  for (const auto& [identifier, message] : cases) {
    auto folder = DefaultDataFolder(identifier, home);
    ASSERT_FALSE(folder) << identifier.value_or("(none)");
    EXPECT_NE(folder.error().message.find(message), std::string::npos) << folder.error().message;
  }
  // The reverse case: the identifier is good, but neither variable is set.
  EXPECT_FALSE(DefaultDataFolder("com.a.b", [](const char*) { return nullptr; }));
}

}  // namespace
}  // namespace tarnwick
