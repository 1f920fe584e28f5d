/*
 * Boots the client in a world of its own and turns the outcome into an exit status. RunGame checks
 * the options and prepares the world, then a Run steps it frame by frame, refreshing the progress
 * line and answering popups between steps. Log messages reach the Run through a subscription,
 * which also remembers the last failure for the closing line.
 */
#include "app/game_runner.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <iostream>
#include <thread>

#include "app/client_world.h"
#include "app/command_line.h"
#include "app/composition.h"
#include "app/launcher_popup.h"
#include "app/loading_progress.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "shell/launcher/game_entry.h"
#include "shell/luahost/lua_manager.h"

namespace tarnwick {

namespace {

using Clock = std::chrono::steady_clock;

void WriteError(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void ApplyDeviceOptions(engine::World& world, const GameRunOptions& options) {
  auto& device = world.Service<engine::DeviceValues>();
  device.screenWidth = options.screen.width;
  device.screenHeight = options.screen.height;
  // Without a safe area the whole screen counts as one, for example 0,0,1080,1920 for the default
  // size.
  device.safeArea = options.safeArea.value_or(
      engine::Rect(0.0f, 0.0f, float(options.screen.width), float(options.screen.height)));
  if (options.language) device.systemLanguage = *options.language;
  device.platform =
      options.iphone ? engine::RuntimePlatform::IPhonePlayer : engine::RuntimePlatform::Android;
}

// A missing object, an object without the component and a component still initialising all count
// as not started, so this can be asked from the first frame on.
bool LuaGameStarted() {
  const engine::Ref<engine::SceneObject> global = engine::SceneObject::Find("UGlobalGameObject");
  const auto host = global ? global->GetComponent<Common::Utils::LuaManager>()
                           : engine::Ref<Common::Utils::LuaManager>();
  return host && host->InitCompleted();
}

// One run: the frame loop, the popups and what the boot said last.
class Run {
 public:
  Run(engine::World& world, const GameRunOptions& options)
      : world_(world),
        options_(options),
        terminalInput_(isatty(STDIN_FILENO)),
        progress_(isatty(STDERR_FILENO), WriteError) {
    // On a terminal the runner writes the log itself, so that its lines never run into the
    // live progress line.
    const bool terminal = isatty(STDERR_FILENO);
    if (terminal) world.GetLog().SetEcho(false);
    subscription_ =
        world.GetLog().Subscribe([this, terminal](const std::string& message,
                                                  const std::string& trace, engine::LogType type) {
          // Failures are remembered whether or not there is a terminal, because Stopped quotes the
          // last one. The writing below is for a terminal only; elsewhere the log's own echo was
          // left on.
          if (type == engine::LogType::Error || type == engine::LogType::Exception) {
            lastFailure_ = message;
          }
          if (!terminal) return;
          progress_.Clear();
          WriteError(std::string("[") + engine::LogTypeName(type) + "] " + message + "\n" +
                     (trace.empty() ? "" : trace + "\n"));
        });
  }

  // The callback holds `this`, so it must be removed before the members it uses are destroyed.
  ~Run() { world_.GetLog().Unsubscribe(subscription_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  int Go() {
    engine::SceneObject::Create("GameEntry")->AddComponent<Game::GameEntry>();
    Clock::time_point next = Clock::now();
    const auto frameTime = std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<float>(options_.deltaTime));
    // The counter is a member because Stopped reports it. The end of the client is tested before
    // each step, so no frame runs after it.
    for (frames_ = 0; frames_ < options_.frames && !ClientEnded(world_); ++frames_) {
      world_.Step(options_.deltaTime);
      // Once the Lua game runs, its own output has the terminal.
      progress_.Show(LuaGameStarted() ? std::nullopt : ReadLoadingView(), Clock::now());
      if (std::optional<LauncherPopup> popup = FindLauncherPopup()) {
        // Answer has already written why the run is waiting, so Stopped is not called here.
        if (!Answer(*popup)) return kWaitingOnPopup;
        // A player may take long to answer. Without this reset the deadline would lie far in the
        // past and the next frames would rush by unpaced to catch up.
        next = Clock::now();
      }
      // Each deadline follows from the last one and not from the current time, so small oversleeps
      // do not add up. A deadline already past makes sleep_until return at once.
      next += frameTime;
      std::this_thread::sleep_until(next);
    }
    progress_.Clear();
    return LuaGameStarted() ? 0 : Stopped();
  }

 private:
  // Whether the popup was answered.
  bool Answer(const LauncherPopup& popup) {
    progress_.Clear();
    if (!options_.yes && !terminalInput_) {
      WriteError("tarnwick: waiting on a popup: " + popup.text + "\n");
      return false;
    }
    if (options_.yes) {
      WriteError("tarnwick: popup \"" + popup.text + "\": pressing " + popup.button + "\n");
    } else {
      WriteError("\n" + (popup.title.empty() ? "" : popup.title + "\n") + popup.text +
                 "\n[Enter presses " + popup.button + "] ");
      std::string ignored;
      // Any line will do, even an empty one. End of input means that no player is there after all,
      // which ends the run like a missing terminal does.
      if (!std::getline(std::cin, ignored)) {
        WriteError("\ntarnwick: waiting on a popup: " + popup.text + "\n");
        return false;
      }
    }
    // A press that fails is reported, but the popup still counts as answered and the frames go on.
    if (engine::Status pressed = Press(popup); !pressed) {
      WriteError("tarnwick: " + pressed.error().message + "\n");
    }
    lastPopup_ = popup.text;
    return true;
  }

  // Builds the closing line from whatever is known. With the default limit and nothing else to
  // tell it reads "tarnwick: the boot stopped after 1800 frames before the Lua game started".
  int Stopped() const {
    std::string where = ClientEnded(world_)
                            ? "the application quit"
                            : "stopped after " + std::to_string(frames_) + " frames";
    if (std::optional<LoadingState> view = ReadLoadingView(); view && !view->line.empty()) {
      where += " at \"" + view->line + "\"";
    }
    if (lastPopup_) where += " after the popup \"" + *lastPopup_ + "\"";
    WriteError("tarnwick: the boot " + where + " before the Lua game started" +
               (lastFailure_ ? ": " + *lastFailure_ : std::string()) + "\n");
    return kBootStopped;
  }

  engine::World& world_;
  // Held by reference, so the options must outlive the Run, as the world must.
  const GameRunOptions& options_;
  bool terminalInput_;
  ProgressReporter progress_;
  engine::Log::SubscriptionId subscription_ = 0;
  int frames_ = 0;
  std::optional<std::string> lastFailure_;
  std::optional<std::string> lastPopup_;
};

}  // namespace

int RunGame(const GameRunOptions& options) {
  // Checked before the world exists, so a bad area costs no setup.
  if (options.safeArea) {
    if (engine::Status onScreen = CheckSafeAreaOnScreen(*options.safeArea, options.screen);
        !onScreen) {
      WriteError("tarnwick: " + onScreen.error().message + "\n");
      return kBadArguments;
    }
  }
  engine::World world;
  if (engine::Status prepared = PrepareClientWorld(world, options.appFolder, options.dataFolder);
      !prepared) {
    WriteError("tarnwick: " + prepared.error().message + "\n");
    return kBadArguments;
  }
  // Comes before ComposeWorld and the first frame, so that whatever reads the device values from
  // then on finds this run's.
  ApplyDeviceOptions(world, options);
  ComposeWorld(world);
  int status = 0;
  {
    Run run(world, options);
    status = run.Go();
    // Quit runs while the Run still listens, so messages logged during shutdown still pass through
    // it. The block then ends the Run before the world, whose log its destructor needs.
    world.Quit();
  }
  return status;
}

}  // namespace tarnwick
