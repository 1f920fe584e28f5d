/*
 * Computes rectangles from anchors, pivot, anchored position and size delta, and turns them into
 * local positions. Sizes are derived on demand by GetRect, which asks the parent's rectangle
 * through ParentRect and so climbs the chain of rectangle parents. Positions are stored, so each
 * setter ends in Layout, which places this rectangle before going down to its children.
 */
#include "engine/ui/rect_transform.h"

#include "engine/core/scene_object.h"

namespace engine {

namespace {

// Blends each axis by its own fraction, as the pivot may differ in x and y.
Vector2 Lerp(Vector2 a, Vector2 b, Vector2 t) {
  return {a.x + (b.x - a.x) * t.x, a.y + (b.y - a.y) * t.y};
}

Vector2 Scaled(Vector2 a, Vector2 b) { return {a.x * b.x, a.y * b.y}; }

}  // namespace

void RectTransform::SetAnchorMin(Vector2 value) {
  anchorMin_ = value;
  Layout();
}

void RectTransform::SetAnchorMax(Vector2 value) {
  anchorMax_ = value;
  Layout();
}

void RectTransform::SetPivot(Vector2 value) {
  pivot_ = value;
  Layout();
}

void RectTransform::SetAnchoredPosition(Vector2 value) {
  anchoredPosition_ = value;
  Layout();
}

void RectTransform::SetSizeDelta(Vector2 value) {
  sizeDelta_ = value;
  Layout();
}

Vector2 RectTransform::OffsetMin() const { return anchoredPosition_ - Scaled(sizeDelta_, pivot_); }

Vector2 RectTransform::OffsetMax() const {
  return anchoredPosition_ + Scaled(sizeDelta_, Vector2::one - pivot_);
}

// Moves the lower-left corner while the upper-right one stays. With size 100, pivot 0.5 and
// position 0, the offsets are -50 and 50; setting the lower one to 10 gives a change of 60, size
// 40 and position 30, so the upper offset is still 30 + 20 = 50.
void RectTransform::SetOffsetMin(Vector2 value) {
  const Vector2 change = value - OffsetMin();
  sizeDelta_ = sizeDelta_ - change;
  anchoredPosition_ = anchoredPosition_ + Scaled(change, Vector2::one - pivot_);
  Layout();
}

void RectTransform::SetOffsetMax(Vector2 value) {
  const Vector2 change = value - OffsetMax();
  sizeDelta_ = sizeDelta_ + change;
  anchoredPosition_ = anchoredPosition_ + Scaled(change, pivot_);
  Layout();
}

Rect RectTransform::ParentRect() const {
  Ref<Transform> parent = GetParent();
  // The cast also yields null when there is no parent at all, so a root gets the default rectangle
  // too.
  if (auto* rect = dynamic_cast<const RectTransform*>(parent.Get())) return rect->GetRect();
  return {};
}

Rect RectTransform::GetRect() const {
  const Rect parent = ParentRect();
  const Vector2 size = Scaled(parent.size(), anchorMax_ - anchorMin_) + sizeDelta_;
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() const {
  const Rect r = GetRect();
  return {TransformPoint({r.xMin(), r.yMin(), 0.0f}), TransformPoint({r.xMin(), r.yMax(), 0.0f}),
          TransformPoint({r.xMax(), r.yMax(), 0.0f}), TransformPoint({r.xMax(), r.yMin(), 0.0f})};
}

void RectTransform::Layout() {
  // Without a rectangle as parent there is no reference point, so the local position is left as it
  // was set.
  if (dynamic_cast<const RectTransform*>(GetParent().Get())) {
    const Rect parent = ParentRect();
    const Vector2 reference =
        parent.position() + Scaled(parent.size(), Lerp(anchorMin_, anchorMax_, pivot_));
    const Vector2 local = reference + anchoredPosition_;
    // Layout decides only x and y; the depth is carried over.
    SetLocalPosition({local.x, local.y, LocalPosition().z});
  }
  // Children depend on this rectangle's size and pivot, so they are laid out even when this one
  // was not moved. A plain Transform child ends the descent, since rectangles below it have no
  // parent rectangle to follow.
  for (int i = 0; i < ChildCount(); ++i) {
    if (auto* child = dynamic_cast<RectTransform*>(&GetChild(i))) child->Layout();
  }
}

void RectTransform::Fields(FieldSink& sink) {
  Transform::Fields(sink);
  sink("anchorMin", anchorMin_);
  sink("anchorMax", anchorMax_);
  sink("pivot", pivot_);
  sink("anchoredPosition", anchoredPosition_);
  sink("sizeDelta", sizeDelta_);
}

}  // namespace engine
