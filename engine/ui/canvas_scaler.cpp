/*
 * Works out a scale factor from the settings and the screen and hands it to the canvas on the same
 * object. Each setter, OnEnable and Update call Handle(), so a changed setting applies at once and
 * a changed screen size at the next Update.
 */
#include "engine/ui/canvas_scaler.h"

#include <algorithm>
#include <cmath>

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/ui/canvas.h"

namespace engine {

void CanvasScaler::SetUiScaleMode(ScaleMode mode) {
  uiScaleMode_ = static_cast<int>(mode);
  Handle();
}

void CanvasScaler::SetReferenceResolution(Vector2 resolution) {
  referenceResolution_ = resolution;
  Handle();
}

void CanvasScaler::SetScreenMatchMode(ScreenMatchMode mode) {
  screenMatchMode_ = static_cast<int>(mode);
  Handle();
}

void CanvasScaler::SetMatchWidthOrHeight(float match) {
  matchWidthOrHeight_ = match;
  Handle();
}

void CanvasScaler::SetScaleFactor(float factor) {
  scaleFactor_ = factor;
  Handle();
}

float CanvasScaler::ComputeScaleFactor() const {
  if (UiScaleMode() != ScaleMode::ScaleWithScreenSize) return scaleFactor_;
  // The reference sizes are divisors below, so an unusable one falls back to no scaling.
  if (referenceResolution_.x <= 0.0f || referenceResolution_.y <= 0.0f) return 1.0f;
  const auto& device = GetWorld().Service<DeviceValues>();
  const float width = static_cast<float>(device.screenWidth) / referenceResolution_.x;
  const float height = static_cast<float>(device.screenHeight) / referenceResolution_.y;
  switch (GetScreenMatchMode()) {
    case ScreenMatchMode::Expand:
      return std::min(width, height);
    case ScreenMatchMode::Shrink:
      return std::max(width, height);
    case ScreenMatchMode::MatchWidthOrHeight:
      break;
  }
  const float match = std::clamp(matchWidthOrHeight_, 0.0f, 1.0f);
  // Width ratio 4, height ratio 1 and match 0.5 give logs 2 and 0, blended to 1, so the factor is
  // 2; a linear blend would give 2.5.
  const float log = std::log2(width) + (std::log2(height) - std::log2(width)) * match;
  return std::exp2(log);
}

void CanvasScaler::Handle() {
  if (Ref<Canvas> canvas = GetSceneObject().GetComponent<Canvas>()) {
    const float factor = ComputeScaleFactor();
    // SetScaleFactor() triggers a fit, so it is skipped while the factor is unchanged.
    if (factor != canvas->ScaleFactor()) canvas->SetScaleFactor(factor);
  }
}

void CanvasScaler::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("uiScaleMode", uiScaleMode_);
  sink("referenceResolution", referenceResolution_);
  sink("screenMatchMode", screenMatchMode_);
  sink("matchWidthOrHeight", matchWidthOrHeight_);
  sink("scaleFactor", scaleFactor_);
}

}  // namespace engine
