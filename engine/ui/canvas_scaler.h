#pragma once

#include "engine/core/component.h"
#include "engine/math/vector.h"

namespace engine {

enum class ScaleMode { ConstantPixelSize = 0, ScaleWithScreenSize = 1 };
enum class ScreenMatchMode { MatchWidthOrHeight = 0, Expand = 1, Shrink = 2 };

// Sets the scale factor of the canvas on its object from the screen's size. With screen-size
// scaling and MatchWidthOrHeight, the factor blends the width and height ratios to the reference
// resolution on a logarithmic scale: match 0 follows the width, 1 the height.
class CanvasScaler : public Behaviour {
  ENGINE_COMPONENT(CanvasScaler)

 public:
  ScaleMode UiScaleMode() const { return static_cast<ScaleMode>(uiScaleMode_); }
  void SetUiScaleMode(ScaleMode mode);
  Vector2 ReferenceResolution() const { return referenceResolution_; }
  void SetReferenceResolution(Vector2 resolution);
  ScreenMatchMode GetScreenMatchMode() const {
    return static_cast<ScreenMatchMode>(screenMatchMode_);
  }
  void SetScreenMatchMode(ScreenMatchMode mode);
  float MatchWidthOrHeight() const { return matchWidthOrHeight_; }
  void SetMatchWidthOrHeight(float match);
  float ScaleFactor() const { return scaleFactor_; }
  void SetScaleFactor(float factor);

  // The factor for the current screen.
  float ComputeScaleFactor() const;
  // Gives the canvas the factor for the current screen.
  void Handle();

  void Fields(FieldSink& sink) override;

 protected:
  void OnEnable() override { Handle(); }
  void Update() override { Handle(); }

 private:
  int uiScaleMode_ = static_cast<int>(ScaleMode::ConstantPixelSize);
  Vector2 referenceResolution_{800.0f, 600.0f};
  int screenMatchMode_ = static_cast<int>(ScreenMatchMode::MatchWidthOrHeight);
  float matchWidthOrHeight_ = 0.0f;
  float scaleFactor_ = 1.0f;
};

}  // namespace engine
