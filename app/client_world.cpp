/*
 * Prepares a World to run as the client and tells a runner when to stop stepping it.
 * PrepareClientWorld checks the application folder before it changes anything, then fills in the
 * paths, the device values and the catalog connection. The data folder is settled by DataFolder,
 * and its error is passed on, leaving the later steps undone.
 */
#include "app/client_world.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/data_folder.h"
#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/web/web_catalog.h"
#include "shell/content/aes.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

// The data folder of the run, made if missing; an Error when it cannot be.
engine::Expected<std::string> DataFolder(engine::World& world, const std::string& given) {
  std::string folder = given;
  if (folder.empty()) {
    auto chosen = DefaultDataFolder(world.Service<engine::BuildSettings>().Text("appIdentifier"),
                                    [](const char* name) { return std::getenv(name); });
    if (!chosen) return chosen.error();
    folder = chosen->string();
  }
  // One error code serves both calls: the folder is made only if the absolute path could be
  // formed. A folder that already exists is not an error, so later runs reuse it.
  std::error_code failed;
  folder = fs::absolute(folder, failed).string();
  if (!failed) fs::create_directories(folder, failed);
  if (failed) {
    return engine::Failure("cannot make the data folder '" + folder + "': " + failed.message());
  }
  return folder;
}

}  // namespace

engine::Status PrepareClientWorld(engine::World& world, const std::string& appFolder,
                                  const std::string& dataFolder) {
  if (!fs::is_directory(appFolder)) {
    return engine::Failure("no application folder at '" + appFolder + "'");
  }
  world.GetLog().SetEcho(true);
  engine::Paths& paths = world.GetPaths();
  paths.streamingAssetsPath = fs::absolute(appFolder).lexically_normal().string();
  paths.temporaryCachePath = (fs::temp_directory_path() / "tarnwick-cache").string();
  auto data = DataFolder(world, dataFolder);
  if (!data) return data.error();
  paths.persistentDataPath = *data;
  std::fprintf(stderr, "tarnwick: data folder %s\n", data->c_str());
  world.Service<engine::DeviceValues>() = engine::DeviceValues::FromEnvironment();
  Common::Utils::AES::CheckBuildSettings();
  engine::ConnectContentCatalog(world);
  return {};
}

bool ClientEnded(const engine::World& world) {
  // FindService may give null; a World without device values has ended only when a quit was
  // requested.
  const auto* device = world.FindService<engine::DeviceValues>();
  return world.QuitRequested() || (device && device->exitCode);
}

}  // namespace tarnwick
