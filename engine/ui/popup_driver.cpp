/*
 * Finds, reads and presses popups by walking the object tree depth first. VisitShown is the shared
 * walk; FindButton and ReadPopup supply visitors that choose what to collect and where to stop,
 * and FindOpenPopup and ClickPopupButton build on FindButton. Nothing is kept between calls, so
 * each one sees the tree as it stands at that moment.
 */
#include "engine/ui/popup_driver.h"

#include <functional>

#include "engine/core/transform.h"
#include "engine/ui/graphics.h"
#include "engine/ui/selectables.h"

namespace engine {

namespace {

// What the player sees below `root` (itself included), in drawing order: `visit` gets each
// shown object and says whether to descend.
void VisitShown(const SceneObject& root, const std::function<bool(const SceneObject&)>& visit) {
  // A false from `visit` cuts off only this object's subtree; the caller's loop still goes on to
  // its siblings.
  if (!root.ActiveInHierarchy() || root.AwaitingDestruction() || !visit(root)) return;
  const Transform& transform = root.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    VisitShown(transform.GetChild(i).GetSceneObject(), visit);
  }
}

Ref<Button> PressableButton(const SceneObject& object) {
  Ref<Button> button = object.GetComponent<Button>();
  return button != nullptr && button->IsInteractable() ? button : Ref<Button>();
}

// The first pressable button on an object of that name; any name when `name` is empty.
Ref<Button> FindButton(const SceneObject& root, std::string_view name) {
  Ref<Button> found;
  VisitShown(root, [&](const SceneObject& object) {
    // Siblings are visited even after a match, so this check keeps a later button from replacing
    // the first.
    if (found != nullptr) return false;
    // An object with the right name but no pressable button does not end the search; a later one
    // of the same name can still match.
    if (name.empty() || object.Name() == name) found = PressableButton(object);
    return found == nullptr;
  });
  return found;
}

}  // namespace

std::optional<std::string> PopupContents::LabelText(std::string_view objectName) const {
  for (const PopupLabel& label : labels) {
    if (label.name == objectName) return label.text;
  }
  return std::nullopt;
}

Ref<SceneObject> FindOpenPopup(const SceneObject& panel) {
  if (!panel.ActiveInHierarchy() || panel.AwaitingDestruction()) return {};
  const Transform& transform = panel.GetTransform();
  // Later children are drawn in front, so the walk runs backwards and passes over children without
  // a pressable button.
  for (int i = transform.ChildCount() - 1; i >= 0; --i) {
    SceneObject& child = transform.GetChild(i).GetSceneObject();
    if (FindButton(child, {}) != nullptr) return Ref<SceneObject>(&child);
  }
  return {};
}

PopupContents ReadPopup(const SceneObject& popup) {
  PopupContents contents{popup.Name(), {}, {}};
  VisitShown(popup, [&](const SceneObject& object) {
    if (object.GetComponent<Button>() != nullptr) {
      // A button's own labels are its caption, not the popup's text.
      if (PressableButton(object) != nullptr) contents.buttons.push_back(object.Name());
      // Stops for unpressable buttons too, so their captions stay out of the labels as well.
      return false;
    }
    Ref<RichTextLabel> label = object.GetComponent<RichTextLabel>();
    if (label != nullptr && label->IsActiveAndEnabled()) {
      contents.labels.push_back({object.Name(), label->Text()});
    }
    return true;
  });
  return contents;
}

Status ClickPopupButton(const SceneObject& popup, std::string_view buttonName) {
  Ref<Button> button = FindButton(popup, buttonName);
  if (button == nullptr) {
    return Failure("no button '" + std::string(buttonName) + "' to press in '" + popup.Name() +
                   "'");
  }
  button->Click();
  return {};
}

}  // namespace engine
