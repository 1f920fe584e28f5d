#pragma once

#include <optional>

#include "engine/math/ray.h"
#include "engine/math/vector.h"

namespace engine {

class Camera;
class RectTransform;

// Screen points onto rectangles. Without a camera (a screen-space overlay canvas) a screen point
// is the world point (x, y) seen along +z.
struct RectTransformUtility {
  static Ray ScreenPointToRay(const Camera* cam, Vector2 screenPoint);
  // Where the ray through the screen point meets the rectangle's plane, in front of the ray's
  // start; none when it runs parallel to the plane or meets it behind.
  static std::optional<Vector3> ScreenPointToWorldPointInRectangle(const RectTransform& rect,
                                                                   Vector2 screenPoint,
                                                                   const Camera* cam);
  // The same point in the rectangle's local space (x and y).
  static std::optional<Vector2> ScreenPointToLocalPointInRectangle(const RectTransform& rect,
                                                                   Vector2 screenPoint,
                                                                   const Camera* cam);
};

}  // namespace engine
