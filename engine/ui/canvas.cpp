/*
 * Keeps a root screen-space canvas fitted to the device's screen. The mode and scale setters,
 * OnEnable and LateUpdate all end in FitToScreen(), which compares the current placement with the
 * wanted one and writes only when they differ.
 */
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
  // The walk starts at the parent, as this canvas would otherwise find itself.
  for (Ref<Transform> at = GetTransform().GetParent(); at != nullptr; at = at->GetParent()) {
    if (at->GetSceneObject().GetComponent<Canvas>() != nullptr) return false;
  }
  return true;
}

void Canvas::FitToScreen() {
  auto* rect = dynamic_cast<RectTransform*>(&GetTransform());
  // A factor of zero or less is stored but not applied, as the size below is divided by it.
  if (!rect || GetRenderMode() == RenderMode::WorldSpace || !IsRootCanvas() ||
      scaleFactor_ <= 0.0f) {
    return;
  }
  const auto& device = GetWorld().Service<DeviceValues>();
  const Vector2 screen{static_cast<float>(device.screenWidth),
                       static_cast<float>(device.screenHeight)};
  const Vector3 scale{scaleFactor_, scaleFactor_, scaleFactor_};
  const Vector3 position{screen.x * 0.5f, screen.y * 0.5f, 0.0f};
  // On a 1920 by 1080 screen with factor 2, the size is 960 by 540, scaled by 2 and centred at
  // (960, 540).
  const Vector2 size{screen.x / scaleFactor_, screen.y / scaleFactor_};
  const Vector2 centre{0.5f, 0.5f};
  // Exact comparison works since the same inputs give the same floats; it spares an unchanged
  // canvas a new layout in each LateUpdate.
  if (rect->LocalScale() == scale && rect->LocalPosition() == position &&
      rect->AnchorMin() == Vector2::zero && rect->AnchorMax() == Vector2::zero &&
      rect->Pivot() == centre && rect->SizeDelta() == size) {
    return;
  }
  // The setters lay out the subtree; the last one does it with everything in place.
  rect->SetLocalScale(scale);
  rect->SetLocalPosition(position);
  rect->SetAnchorMin(Vector2::zero);
  rect->SetAnchorMax(Vector2::zero);
  rect->SetPivot(centre);
  rect->SetSizeDelta(size);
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
