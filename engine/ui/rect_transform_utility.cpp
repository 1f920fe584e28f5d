/*
 * Turns screen points into rays and intersects them with a rectangle's plane. The functions build
 * on one another: the local point comes from the world point, which comes from the ray. The
 * rectangle's edges are not tested, so a point outside them still gives a result.
 */
#include "engine/ui/rect_transform_utility.h"

#include <cmath>

#include "engine/render/camera.h"
#include "engine/ui/rect_transform.h"

namespace engine {

namespace {

// How far behind the screen plane a camera-less ray starts, so that rectangles placed a little
// in front of z = 0 are still met.
constexpr float kOverlayRayBack = 100.0f;

}  // namespace

Ray RectTransformUtility::ScreenPointToRay(const Camera* cam, Vector2 screenPoint) {
  if (cam) return cam->ScreenPointToRay({screenPoint.x, screenPoint.y, 0.0f});
  return Ray({screenPoint.x, screenPoint.y, -kOverlayRayBack}, Vector3::forward);
}

std::optional<Vector3> RectTransformUtility::ScreenPointToWorldPointInRectangle(
    const RectTransform& rect, Vector2 screenPoint, const Camera* cam) {
  const Ray ray = ScreenPointToRay(cam, screenPoint);
  // Which way the normal faces does not matter: flipping it changes the sign of both dot products,
  // and their quotient, the distance, stays the same.
  const Vector3 normal = rect.Rotation() * Vector3::back;
  const float across = Vector3::Dot(ray.direction, normal);
  if (std::abs(across) < 1e-6f) return std::nullopt;
  const float distance = Vector3::Dot(rect.Position() - ray.origin, normal) / across;
  if (distance <= 0.0f) return std::nullopt;
  return ray.GetPoint(distance);
}

std::optional<Vector2> RectTransformUtility::ScreenPointToLocalPointInRectangle(
    const RectTransform& rect, Vector2 screenPoint, const Camera* cam) {
  const auto world = ScreenPointToWorldPointInRectangle(rect, screenPoint, cam);
  if (!world) return std::nullopt;
  const Vector3 local = rect.InverseTransformPoint(*world);
  // The point lies in the rectangle's plane, where local z is zero up to rounding, so dropping z
  // loses nothing.
  return Vector2{local.x, local.y};
}

}  // namespace engine
