#include "app/script_runner.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "engine/content/content_catalog.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/web/web_catalog.h"
#include "shell/content/aes.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/lua_manager.h"

namespace tarnwick {

namespace fs = std::filesystem;

namespace {

std::string FreshDataFolder() {
  fs::path folder = fs::temp_directory_path() / ("tarnwick-data-" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder.string();
}

}  // namespace

int RunScripts(const ScriptRunOptions& options) {
  if (!fs::is_directory(options.appFolder)) {
    std::fprintf(stderr, "tarnwick: no application folder at '%s'\n", options.appFolder.c_str());
    return 2;
  }
  engine::World world;
  world.GetLog().SetEcho(true);
  engine::Paths& paths = world.GetPaths();
  paths.streamingAssetsPath = fs::absolute(options.appFolder).lexically_normal().string();
  paths.persistentDataPath =
      options.dataFolder.empty() ? FreshDataFolder() : fs::absolute(options.dataFolder).string();
  paths.temporaryCachePath = (fs::temp_directory_path() / "tarnwick-cache").string();
  std::error_code folderError;
  fs::create_directories(paths.persistentDataPath, folderError);
  if (folderError) {
    std::fprintf(stderr, "tarnwick: cannot make the data folder '%s': %s\n",
                 paths.persistentDataPath.c_str(), folderError.message().c_str());
    return 2;
  }
  world.Service<engine::DeviceValues>() = engine::DeviceValues::FromEnvironment();
  Common::Utils::AES::CheckBuildSettings();
  engine::ConnectContentCatalog(world);

  engine::AsyncOperationHandle init = world.Service<engine::ContentCatalog>().InitializeAsync();
  if (init.Status() != engine::AsyncOperationStatus::Succeeded) {
    std::fprintf(stderr, "tarnwick: the content catalog failed: %s\n",
                 init.OperationException().c_str());
    return 2;
  }
  Common::Utils::LuaManager& host = Common::Utils::LuaManager::Instance();
  host.RestartLua(nullptr);
  for (int frame = 0; frame < options.frames && !world.QuitRequested(); ++frame) {
    Common::Utils::ResManager::Instance().OnUpdate();
    world.Step(options.deltaTime);
  }
  const bool started = host.InitCompleted();
  world.Quit();
  return started ? 0 : 1;
}

}  // namespace tarnwick
