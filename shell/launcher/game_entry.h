#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/core/routine.h"
#include "engine/core/scene_object.h"

namespace Game {

// The boot component, on an object of the first scene. Before its first frame it starts the boot
// routine: in frame 1 it fits the UI to the screen (the "NotchFit" panel and the banners to the
// safe area, the canvas scaler's match) and keeps the screen awake; in frame 2 it switches the
// log by the version text's debug flag and hands over to the update launcher.
class GameEntry : public engine::Behaviour {
  ENGINE_COMPONENT(GameEntry)

 public:
  // Anchors the panel to the screen's safe area, and "UIBannerUp" and "UIBannerBotton" (found at
  // any depth below the top of the panel's hierarchy, each only when present) to the insets
  // above and below it, activating them. On iPhone the bottom inset is half the safe area's y,
  // elsewhere 0. A screen without width or height leaves everything as it is.
  static void FixScreenMatching(const engine::Ref<engine::SceneObject>& panel);
  // The canvas scaler matches the width (0) on screens narrower than 0.57 of their height, else
  // the height (1); a screen without width or height leaves it as it is.
  static void AdjustMatchWidthOrHeight(const engine::Ref<engine::SceneObject>& canvas);

 protected:
  void Start() override;

 private:
  engine::Routine Boot();
};

}  // namespace Game
