/*
 * Converts points between world, viewport and screen space, builds the view and projection
 * matrices and finds the main camera. The pixel rectangle is the base: it scales the clamped
 * rectangle by the target's size, the aspect divides its sides, and both the projection and the
 * half extents take their width from that aspect. Nothing is cached, so a new target or rectangle
 * shows in the next call. World and screen points meet in viewport space, and the ray functions
 * start from there too.
 */
#include "engine/render/camera.h"

#include <algorithm>
#include <cmath>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/scene_object.h"
#include "engine/core/transform.h"
#include "engine/core/world.h"
#include "engine/device/device_values.h"
#include "engine/math/mathf.h"
#include "engine/render/render_texture.h"

namespace engine {

namespace {

// The enabled cameras of a World, in the order they were enabled.
struct EnabledCameras {
  // Enabling appends and disabling erases, so a camera that is switched off and on again moves to
  // the end.
  std::vector<Ref<Camera>> cameras;
};

// Half the view's width and height at distance z (the same at every distance when orthographic).
Vector2 HalfExtent(const Camera& camera, float z) {
  // In perspective the extent grows with z: 90 degrees at z = 2 gives 2 * tan(45 degrees) = 2.
  const float halfHeight = camera.Orthographic()
                               ? camera.OrthographicSize()
                               : z * std::tan(camera.FieldOfView() * Mathf::Deg2Rad * 0.5f);
  return {halfHeight * camera.Aspect(), halfHeight};
}

}  // namespace

Ref<Camera> Camera::Main() {
  for (const auto& camera : World::Current().Service<EnabledCameras>().cameras) {
    // The null test comes first because the other two go through the reference.
    if (camera != nullptr && camera->IsActiveAndEnabled() &&
        camera->GetSceneObject().CompareTag(kMainCameraTag)) {
      return camera;
    }
  }
  return {};
}

void Camera::OnEnable() { GetWorld().Service<EnabledCameras>().cameras.emplace_back(this); }

void Camera::OnDisable() {
  std::erase(GetWorld().Service<EnabledCameras>().cameras, Ref<Camera>(this));
}

Rect Camera::ClampedRect() const {
  const float x0 = std::clamp(rect_.xMin(), 0.0f, 1.0f);
  const float y0 = std::clamp(rect_.yMin(), 0.0f, 1.0f);
  // The lower bound is x0 rather than 0, so the width never turns negative: a rectangle from 1.2
  // to 1.5 gives x0 = x1 = 1, which is empty.
  const float x1 = std::clamp(rect_.xMax(), x0, 1.0f);
  const float y1 = std::clamp(rect_.yMax(), y0, 1.0f);
  return Rect::MinMaxRect(x0, y0, x1, y1);
}

Rect Camera::PixelRect() const {
  float width = 0.0f;
  float height = 0.0f;
  if (targetTexture_) {
    width = static_cast<float>(targetTexture_->Width());
    height = static_cast<float>(targetTexture_->Height());
  } else {
    const auto& device = GetWorld().Service<DeviceValues>();
    width = static_cast<float>(device.screenWidth);
    height = static_cast<float>(device.screenHeight);
  }
  const Rect part = ClampedRect();
  return {part.x * width, part.y * height, part.width * width, part.height * height};
}

int Camera::PixelWidth() const { return static_cast<int>(std::lround(PixelRect().width)); }
int Camera::PixelHeight() const { return static_cast<int>(std::lround(PixelRect().height)); }

float Camera::Aspect() const {
  const Rect pixels = PixelRect();
  // The fallback avoids a division by zero and keeps the projection's width finite.
  return pixels.width > 0.0f && pixels.height > 0.0f ? pixels.width / pixels.height : 1.0f;
}

Matrix4x4 Camera::WorldToCameraMatrix() const {
  // The scale is fixed at one so that scaled parents do not stretch the view. The z flip is
  // leftmost and so applied last, turning the transform's +z forward into the -z the projection
  // expects.
  const Matrix4x4 cameraToWorld =
      Matrix4x4::TRS(GetTransform().Position(), GetTransform().Rotation(), Vector3::one);
  return Matrix4x4::TRS(Vector3::zero, Quaternion::identity, {1.0f, 1.0f, -1.0f}) *
         cameraToWorld.inverse();
}

Matrix4x4 Camera::ProjectionMatrix() const {
  if (orthographic_) {
    const float halfWidth = orthographicSize_ * Aspect();
    return Matrix4x4(glm::ortho(-halfWidth, halfWidth, -orthographicSize_, orthographicSize_,
                                nearClipPlane_, farClipPlane_));
  }
  // glm takes the angle in radians, and the clip planes as positive distances although the view
  // looks along -z.
  return Matrix4x4(
      glm::perspective(fieldOfView_ * Mathf::Deg2Rad, Aspect(), nearClipPlane_, farClipPlane_));
}

Vector3 Camera::WorldToViewportPoint(Vector3 position) const {
  // There is no z flip here, unlike in the view matrix, so local.z is positive in front of the
  // camera.
  const Vector3 local =
      Quaternion::Inverse(GetTransform().Rotation()) * (position - GetTransform().Position());
  const Vector2 half = HalfExtent(*this, local.z);
  return {local.x / half.x * 0.5f + 0.5f, local.y / half.y * 0.5f + 0.5f, local.z};
}

Vector3 Camera::ViewportToWorldPoint(Vector3 position) const {
  const Vector2 half = HalfExtent(*this, position.z);
  // Undoes WorldToViewportPoint: 0 to 1 becomes -1 to 1, then is scaled by the half extent at that
  // depth.
  const Vector3 local{(position.x * 2.0f - 1.0f) * half.x, (position.y * 2.0f - 1.0f) * half.y,
                      position.z};
  return GetTransform().Position() + GetTransform().Rotation() * local;
}

Vector3 Camera::WorldToScreenPoint(Vector3 position) const {
  return ViewportToScreenPoint(WorldToViewportPoint(position));
}

Vector3 Camera::ViewportToScreenPoint(Vector3 position) const {
  const Rect pixels = PixelRect();
  return {pixels.x + position.x * pixels.width, pixels.y + position.y * pixels.height, position.z};
}

Vector3 Camera::ScreenToViewportPoint(Vector3 position) const {
  const Rect pixels = PixelRect();
  const auto fraction = [](float value, float from, float span) {
    // An empty rectangle has no fractions, so its points map to 0 instead of dividing by zero.
    return span > 0.0f ? (value - from) / span : 0.0f;
  };
  return {fraction(position.x, pixels.x, pixels.width),
          fraction(position.y, pixels.y, pixels.height), position.z};
}

Ray Camera::ViewportPointToRay(Vector3 position) const {
  const Vector3 origin = ViewportToWorldPoint({position.x, position.y, nearClipPlane_});
  // Perspective rays fan out from the camera's position, while orthographic ones are parallel. The
  // perspective vector is not of unit length here: at the view's centre it is as long as the near
  // distance.
  const Vector3 direction =
      orthographic_ ? GetTransform().Forward() : origin - GetTransform().Position();
  return Ray(origin, direction);
}

Ray Camera::ScreenPointToRay(Vector3 position) const {
  return ViewportPointToRay(ScreenToViewportPoint(position));
}

void Camera::Render() {
  // The whole texture is cleared, whatever the camera's rectangle.
  if (targetTexture_) targetTexture_->Clear(Color32(backgroundColor_));
}

// The target texture and the camera stack are not passed to the sink, and the render type goes as
// a plain int.
void Camera::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("depth", depth_);
  sink("orthographic", orthographic_);
  sink("orthographicSize", orthographicSize_);
  sink("fieldOfView", fieldOfView_);
  sink("nearClipPlane", nearClipPlane_);
  sink("farClipPlane", farClipPlane_);
  sink("backgroundColor", backgroundColor_);
  sink("renderType", renderType_);
  sink("rect", rect_);
}

}  // namespace engine
