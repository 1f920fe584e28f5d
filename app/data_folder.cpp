/*
 * Works out the default data folder from the application's identifier and the environment, without
 * creating it.
 */
#include "app/data_folder.h"

#include "engine/core/path_safety.h"

namespace tarnwick {

namespace fs = std::filesystem;

engine::Expected<fs::path> DefaultDataFolder(const std::optional<std::string>& appIdentifier,
                                             const Environment& environment) {
  if (!appIdentifier) {
    return engine::Failure(
        "the build setting appIdentifier is missing, so there is no default data folder; "
        "give one with --data");
  }
  // The identifier becomes the last part of the path, so a value such as "a/../../etc" would lead
  // out of the data home.
  if (!engine::IsPlainName(*appIdentifier)) {
    return engine::Failure("the build setting appIdentifier '" + *appIdentifier +
                           "' is not one plain folder name (ASCII letters, digits, '.', '_' and "
                           "'-', not beginning with '.'); give a data folder with --data");
  }
  fs::path home;
  const char* dataHome = environment("XDG_DATA_HOME");
  const char* userHome = environment("HOME");
  // An empty or relative value is not absolute, so it counts as unset and HOME is tried: "/home/u"
  // with "com.a.b" gives /home/u/.local/share/tarnwick/com.a.b.
  if (dataHome && fs::path(dataHome).is_absolute()) {
    home = dataHome;
  } else if (userHome && fs::path(userHome).is_absolute()) {
    home = fs::path(userHome) / ".local/share";
  } else {
    return engine::Failure(
        "neither XDG_DATA_HOME nor HOME is an absolute path; give a data folder with --data");
  }
  return home / "tarnwick" / *appIdentifier;
}

}  // namespace tarnwick
