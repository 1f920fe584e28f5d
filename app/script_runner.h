#pragma once

#include <string>

namespace tarnwick {

struct ScriptRunOptions {
  std::string appFolder;   // a packed application folder, as tarnwick-pack writes OUT/app
  std::string dataFolder;  // the persistent data folder; empty: DefaultDataFolder
  int frames = 600;
  float deltaTime = 1.0f / 30.0f;
};

// Runs the Lua game of a packed application without gateways: initialises the content catalog
// from the folder, pumps the resource queue every frame and restarts the Lua host, stepping until
// the game quits or the frame limit. Returns the process exit status: 0 after a quit or the
// frame limit (a limit reached before the scripts finished loading is said on standard error),
// 1 when the script list or "Main" failed to load, 2 when a folder is unusable.
int RunScripts(const ScriptRunOptions& options);

}  // namespace tarnwick
