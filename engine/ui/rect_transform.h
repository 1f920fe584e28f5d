#pragma once

#include <array>

#include "engine/core/transform.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace engine {

// A transform laid out as a rectangle inside its parent's rectangle. The anchors are fractions
// of the parent's rectangle; the size delta is what the rectangle adds to the span between its
// anchors; the anchored position places the pivot relative to the anchors' reference point.
// Under a parent without a rectangle the anchors span nothing and the size delta is the size.
// Every change lays out the rectangle's subtree again (its local positions follow the layout).
class RectTransform : public Transform {
  ENGINE_COMPONENT(RectTransform)

 public:
  RectTransform() = default;

  Vector2 AnchorMin() const { return anchorMin_; }
  void SetAnchorMin(Vector2 value);
  Vector2 AnchorMax() const { return anchorMax_; }
  void SetAnchorMax(Vector2 value);
  Vector2 Pivot() const { return pivot_; }
  void SetPivot(Vector2 value);
  Vector2 AnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vector2 value);
  Vector2 SizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vector2 value);

  // The lower-left and upper-right corners relative to the anchors.
  Vector2 OffsetMin() const;
  void SetOffsetMin(Vector2 value);
  Vector2 OffsetMax() const;
  void SetOffsetMax(Vector2 value);

  // The rectangle in its own local space: the pivot is at (0, 0).
  Rect GetRect() const;
  // Corners in world space: bottom-left, top-left, top-right, bottom-right.
  std::array<Vector3, 4> GetWorldCorners() const;

  // Places this rectangle in its parent's and lays out its descendants.
  void Layout();

  void Fields(FieldSink& sink) override;

 protected:
  void Awake() override { Layout(); }

 private:
  Rect ParentRect() const;

  Vector2 anchorMin_{0.5f, 0.5f};
  Vector2 anchorMax_{0.5f, 0.5f};
  Vector2 pivot_{0.5f, 0.5f};
  Vector2 anchoredPosition_;
  Vector2 sizeDelta_{100.0f, 100.0f};
};

}  // namespace engine
