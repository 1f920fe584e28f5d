#pragma once

#include <string>

#include "engine/core/expected.h"

namespace engine {
class World;
}

namespace tarnwick {

// Makes `world` the client of a packed application folder (OUT/app of tarnwick-pack): the log
// echoed to standard error, the packed-files folder, a cache folder and the persistent data
// folder (`dataFolder`, or DefaultDataFolder when empty; made if missing and named on standard
// error), the device values of the environment, the build settings' key material checked and
// the content catalog connected to the web client. An Error when a folder is unusable.
engine::Status PrepareClientWorld(engine::World& world, const std::string& appFolder,
                                  const std::string& dataFolder);

// Whether the client has ended: the application quit, or its Java side ended the process (on a
// device nothing runs after java.lang.System.exit, so a runner steps no further frame).
bool ClientEnded(const engine::World& world);

}  // namespace tarnwick
