#include "app/script_runner.h"

#include <cstdio>

#include "app/client_world.h"
#include "app/composition.h"
#include "engine/content/content_catalog.h"
#include "engine/core/world.h"
#include "shell/content/res_manager.h"
#include "shell/luahost/lua_manager.h"

namespace tarnwick {

namespace {

constexpr int kUnusableFolder = 2;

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
  // Outlives the World, whose last lines still reach the subscription below.
  bool errorLogged = false;
  engine::World world;
  if (engine::Status prepared = PrepareClientWorld(world, options.appFolder, options.dataFolder);
      !prepared) {
    std::fprintf(stderr, "tarnwick: %s\n", prepared.error().message.c_str());
    return kUnusableFolder;
  }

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
  for (; frame < options.frames && !ClientEnded(world); ++frame) {
    Common::Utils::ResManager::Instance().OnUpdate();
    world.Step(options.deltaTime);
  }
  const int status = host.InitCompleted() ? 0 : NotStarted(host, errorLogged, frame);
  world.Quit();
  return status;
}

}  // namespace tarnwick
