#include "app/script_runner.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "app/composition.h"
#include "app/data_folder.h"
#include "engine/content/content_catalog.h"
#include "engine/core/build_settings.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/web/web_catalog.h"
#include "shell/content/aes.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/lua_manager.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

constexpr int kUnusableFolder = 2;

// The data folder of the run, made if missing; an Error when it cannot be.
engine::Expected<std::string> DataFolder(engine::World& world, const std::string& given) {
  std::string folder = given;
  if (folder.empty()) {
    auto chosen = DefaultDataFolder(world.Service<engine::BuildSettings>().Text("appIdentifier"),
                                    [](const char* name) { return std::getenv(name); });
    if (!chosen) return chosen.error();
    folder = chosen->string();
  }
  std::error_code failed;
  folder = fs::absolute(folder, failed).string();
  if (!failed) fs::create_directories(folder, failed);
  if (failed) {
    return engine::Failure("cannot make the data folder '" + folder + "': " + failed.message());
  }
  return folder;
}

// The exit status of a run that ended without the game starting, with a line saying why.
// An error logged while no script was listed yet is the script list's.
int NotStarted(const Common::Utils::LuaManager& host, bool errorLogged, int frames) {
  if (host.Total() > 0 && host.Current() == host.Total()) {
    std::fprintf(stderr, "tarnwick: \"Main\" failed to load\n");
    return 1;
  }
  if (host.Total() == 0 && errorLogged) {
    std::fprintf(stderr, "tarnwick: the script list failed to load\n");
    return 1;
  }
  if (host.Total() == 0) {
    std::fprintf(stderr, "tarnwick: stopped after %d frames, before the script list had loaded\n",
                 frames);
  } else {
    std::fprintf(stderr,
                 "tarnwick: stopped after %d frames, before the scripts had finished loading "
                 "(%d of %d loaded)\n",
                 frames, host.Current(), host.Total());
  }
  return 0;
}

}  // namespace

int RunScripts(const ScriptRunOptions& options) {
  if (!fs::is_directory(options.appFolder)) {
    std::fprintf(stderr, "tarnwick: no application folder at '%s'\n", options.appFolder.c_str());
    return kUnusableFolder;
  }
  // Outlives the World, whose last lines still reach the subscription below.
  bool errorLogged = false;
  engine::World world;
  world.GetLog().SetEcho(true);
  engine::Paths& paths = world.GetPaths();
  paths.streamingAssetsPath = fs::absolute(options.appFolder).lexically_normal().string();
  paths.temporaryCachePath = (fs::temp_directory_path() / "tarnwick-cache").string();
  auto data = DataFolder(world, options.dataFolder);
  if (!data) {
    std::fprintf(stderr, "tarnwick: %s\n", data.error().message.c_str());
    return kUnusableFolder;
  }
  paths.persistentDataPath = *data;
  std::fprintf(stderr, "tarnwick: data folder %s\n", data->c_str());
  world.Service<engine::DeviceValues>() = engine::DeviceValues::FromEnvironment();
  Common::Utils::AES::CheckBuildSettings();
  engine::ConnectContentCatalog(world);

  engine::AsyncOperationHandle init = world.Service<engine::ContentCatalog>().InitializeAsync();
  if (init.Status() != engine::AsyncOperationStatus::Succeeded) {
    std::fprintf(stderr, "tarnwick: the content catalog failed: %s\n",
                 init.OperationException().c_str());
    return kUnusableFolder;
  }
  // The host logs why the script list or "Main" failed; the runner only needs to know it did.
  world.GetLog().Subscribe([&](const std::string&, const std::string&, engine::LogType type) {
    errorLogged |= type == engine::LogType::Error || type == engine::LogType::Exception;
  });
  ComposeWorld(world);
  Common::Utils::LuaManager& host = Common::Utils::LuaManager::Instance();
  host.RestartLua(nullptr);
  int frame = 0;
  for (; frame < options.frames && !world.QuitRequested(); ++frame) {
    Common::Utils::ResManager::Instance().OnUpdate();
    world.Step(options.deltaTime);
  }
  const int status = host.InitCompleted() ? 0 : NotStarted(host, errorLogged, frame);
  world.Quit();
  return status;
}

}  // namespace tarnwick
