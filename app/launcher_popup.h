#pragma once

#include <optional>
#include <string>

#include "engine/core/expected.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace tarnwick {

// A popup of the launcher as the player sees it: the front-most view below "NotchFit" of the UI
// canvas that has a button to press.
struct LauncherPopup {
  engine::Ref<engine::SceneObject> popup;
  std::string title;   // "TxtTitle"; empty without one
  std::string text;    // "TxtInfo", else the popup's labels one after another
  std::string button;  // the button a player who goes on presses
};

// The open popup of the current World; none while there is none.
std::optional<LauncherPopup> FindLauncherPopup();
// Presses its button, as the player would.
engine::Status Press(const LauncherPopup& popup);

}  // namespace tarnwick
