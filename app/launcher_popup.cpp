#include "app/launcher_popup.h"

#include <algorithm>

#include "engine/ui/popup_driver.h"
#include "shell/launcher/base_view.h"

namespace tarnwick {

namespace {

// The buttons that go on with the boot (a confirmation, an acceptance), before any other.
constexpr const char* kGoingOn[] = {"BtnConfirm", "BtnAccept"};

std::string ButtonToPress(const engine::PopupContents& contents) {
  for (const char* name : kGoingOn) {
    if (std::find(contents.buttons.begin(), contents.buttons.end(), name) !=
        contents.buttons.end()) {
      return name;
    }
  }
  return contents.buttons.front();
}

std::string TextOf(const engine::PopupContents& contents) {
  if (std::optional<std::string> info = contents.LabelText("TxtInfo")) return *info;
  std::string text;
  for (const engine::PopupLabel& label : contents.labels) {
    if (label.name == "TxtTitle" || label.text.empty()) continue;
    text += (text.empty() ? "" : " ") + label.text;
  }
  return text;
}

}  // namespace

std::optional<LauncherPopup> FindLauncherPopup() {
  const engine::Ref<engine::SceneObject> panel = Game::BaseView::ViewPanel();
  if (!panel) return std::nullopt;
  const engine::Ref<engine::SceneObject> popup = engine::FindOpenPopup(*panel);
  if (!popup) return std::nullopt;
  const engine::PopupContents contents = engine::ReadPopup(*popup);
  if (contents.buttons.empty()) return std::nullopt;
  return LauncherPopup{popup, contents.LabelText("TxtTitle").value_or(""), TextOf(contents),
                       ButtonToPress(contents)};
}

engine::Status Press(const LauncherPopup& popup) {
  return engine::ClickPopupButton(*popup.popup, popup.button);
}

}  // namespace tarnwick
