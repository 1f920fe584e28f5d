#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/expected.h"
#include "engine/core/ref.h"
#include "engine/core/scene_object.h"

namespace engine {

// Drives popups the way a UI test driver does: by what a player sees and can press, found by
// object name. Only active objects count, and none that awaits its destruction, so a popup
// closed in this frame is no longer the open one.

struct PopupLabel {
  std::string name;  // the label's object
  std::string text;
};

struct PopupContents {
  std::string name;
  // The labels outside buttons, in drawing order.
  std::vector<PopupLabel> labels;
  // The object names of the buttons the player can press, in drawing order.
  std::vector<std::string> buttons;

  // The text of the first label on an object of this name; none without one.
  std::optional<std::string> LabelText(std::string_view objectName) const;
};

// The front-most child of `panel` (the last in drawing order) that holds a button the player
// can press; null without one.
Ref<SceneObject> FindOpenPopup(const SceneObject& panel);
PopupContents ReadPopup(const SceneObject& popup);
// Presses the first button on an object of this name below `popup`, as the player would.
// Refused when there is no such button the player can press.
Status ClickPopupButton(const SceneObject& popup, std::string_view buttonName);

}  // namespace engine
