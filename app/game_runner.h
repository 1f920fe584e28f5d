#pragma once

#include <optional>
#include <string>

#include "app/device_options.h"
#include "app/script_runner.h"
#include "engine/math/rect.h"

namespace tarnwick {

// The folders, frames and frame time as for the Lua game alone; a boot runs longer by default.
struct GameRunOptions : ScriptRunOptions {
  GameRunOptions() { frames = 1800; }

  ScreenSize screen{1080, 1920};
  std::optional<engine::Rect> safeArea;  // none: the whole screen
  std::optional<std::string> language;   // none: the environment's
  bool iphone = false;                   // else Android
  bool yes = false;                      // press every popup's button at once
};

// Exit statuses of RunGame besides 0 (the Lua game started) and kBadArguments.
inline constexpr int kBootStopped = 1;
inline constexpr int kWaitingOnPopup = 3;

// Boots a packed application as a device does: a first scene with the boot component, frames of
// `deltaTime` paced to the wall clock, until the Lua game quits or the frame limit. Popups are
// answered as a player would (see the command's help); the loading view's progress is shown on
// standard error. Returns the process exit status: 0 when the Lua game started (and quit, or the
// frame limit passed after), kBootStopped with a line saying where the boot stopped and the last
// failure it logged, kWaitingOnPopup when a popup needs a player and there is none, kBadArguments
// for an unusable folder or a safe area off the screen.
int RunGame(const GameRunOptions& options);

}  // namespace tarnwick
