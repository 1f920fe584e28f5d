#pragma once

#include "engine/core/component.h"
#include "engine/core/ref.h"

namespace engine {

class Camera;
class RectTransform;

enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1, WorldSpace = 2 };

// The root of a UI. A root canvas in a screen-space mode covers the screen: its rectangle is the
// screen's size divided by the scale factor, scaled back up by it, and centred on the screen.
// A world-space canvas keeps its rectangle as authored. The fit is kept late in every frame, so
// moving or rescaling a root screen-space canvas by hand does not last.
class Canvas : public Behaviour {
  ENGINE_COMPONENT(Canvas)

 public:
  RenderMode GetRenderMode() const { return static_cast<RenderMode>(renderMode_); }
  void SetRenderMode(RenderMode mode);
  int SortingOrder() const { return sortingOrder_; }
  void SetSortingOrder(int order) { sortingOrder_ = order; }
  bool OverrideSorting() const { return overrideSorting_; }
  void SetOverrideSorting(bool value) { overrideSorting_ = value; }
  Ref<Camera> WorldCamera() const { return worldCamera_; }
  void SetWorldCamera(Ref<Camera> camera) { worldCamera_ = std::move(camera); }
  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);

  // Whether no canvas above this one exists.
  bool IsRootCanvas() const;
  // Fits a root screen-space canvas to the screen and lays out the UI below it, when its
  // placement is not the fit already.
  void FitToScreen();

  void Fields(FieldSink& sink) override;

 protected:
  void OnEnable() override { FitToScreen(); }
  void LateUpdate() override { FitToScreen(); }

 private:
  int renderMode_ = static_cast<int>(RenderMode::ScreenSpaceOverlay);
  int sortingOrder_ = 0;
  bool overrideSorting_ = false;
  Ref<Camera> worldCamera_;
  float scaleFactor_ = 1.0f;
};

}  // namespace engine
