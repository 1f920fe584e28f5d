#include "engine/ui/canvas.h"

#include "engine/core/scene_object.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine {

void Canvas::SetRenderMode(RenderMode mode) {
  renderMode_ = static_cast<int>(mode);
  FitToScreen();
}

void Canvas::SetScaleFactor(float factor) {
  scaleFactor_ = factor;
  FitToScreen();
}

bool Canvas::IsRootCanvas() const {
  for (Ref<Transform> at = GetTransform().GetParent(); at != nullptr; at = at->GetParent()) {
    if (at->GetSceneObject().GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

void Canvas::FitToScreen() {
  auto* rect = dynamic_cast<RectTransform*>(&GetTransform());
  if (!rect) return;
  if (GetRenderMode() != RenderMode::WorldSpace && IsRootCanvas() && scaleFactor_ > 0.0f) {
    const auto& device = GetWorld().Service<DeviceValues>();
    const Vector2 screen{static_cast<float>(device.screenWidth),
                         static_cast<float>(device.screenHeight)};
    rect->SetLocalScale({scaleFactor_, scaleFactor_, scaleFactor_});
    rect->SetLocalPosition({screen.x * 0.5f, screen.y * 0.5f, 0.0f});
    rect->SetAnchorMin(Vector2::zero);
    rect->SetAnchorMax(Vector2::zero);
    rect->SetPivot({0.5f, 0.5f});
    rect->SetSizeDelta({screen.x / scaleFactor_, screen.y / scaleFactor_});
  }
  rect->Layout();
}

void Canvas::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("renderMode", renderMode_);
  sink("sortingOrder", sortingOrder_);
  sink("overrideSorting", overrideSorting_);
  sink("worldCamera", worldCamera_);
  sink("scaleFactor", scaleFactor_);
}

}  // namespace engine
