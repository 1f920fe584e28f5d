#pragma once

#include <memory>
#include <vector>

#include "engine/core/component.h"
#include "engine/core/ref.h"
#include "engine/math/color.h"
#include "engine/math/matrix4x4.h"
#include "engine/math/ray.h"
#include "engine/math/rect.h"
#include "engine/math/vector.h"

namespace engine {

class RenderTexture;

enum class CameraRenderType { Base = 0, Overlay = 1 };

// A view of the scene along its transform's forward axis (+z), its up along the transform's up;
// the transform's scale plays no part. Viewport points run from (0, 0) at the bottom left to
// (1, 1) at the top right of the camera's rectangle, screen points are pixels of the target
// (the target texture, else the screen) from its bottom left; a point's z is its distance in
// front of the camera, in world units. Rendering only clears the target (nothing is drawn).
class Camera : public Behaviour {
  ENGINE_COMPONENT(Camera)

 public:
  static constexpr const char* kMainCameraTag = "MainCamera";

  // The first enabled camera, on an active object tagged "MainCamera", in the order cameras were
  // enabled; null when there is none.
  static Ref<Camera> Main();

  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  bool Orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  // Half the view's height, in world units, when orthographic.
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  // The vertical field of view in degrees, when perspective.
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  float NearClipPlane() const { return nearClipPlane_; }
  void SetNearClipPlane(float distance) { nearClipPlane_ = distance; }
  float FarClipPlane() const { return farClipPlane_; }
  void SetFarClipPlane(float distance) { farClipPlane_ = distance; }
  Color BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color color) { backgroundColor_ = color; }
  CameraRenderType RenderType() const { return static_cast<CameraRenderType>(renderType_); }
  void SetRenderType(CameraRenderType type) { renderType_ = static_cast<int>(type); }

  // The part of the target drawn on, as fractions of it; kept within (0, 0, 1, 1) when used.
  Rect GetRect() const { return rect_; }
  void SetRect(Rect rect) { rect_ = rect; }
  // The rectangle in pixels of the target.
  Rect PixelRect() const;
  int PixelWidth() const;
  int PixelHeight() const;
  // Width over height of the pixel rectangle (1 for an empty one).
  float Aspect() const;

  // Where the camera renders to; null for the screen.
  const std::shared_ptr<RenderTexture>& TargetTexture() const { return targetTexture_; }
  void SetTargetTexture(std::shared_ptr<RenderTexture> texture) {
    targetTexture_ = std::move(texture);
  }

  // Camera space looks along -z (x right, y up), as the projection expects.
  Matrix4x4 WorldToCameraMatrix() const;
  // To clip space, with x, y and z from -1 to 1 between the clip planes.
  Matrix4x4 ProjectionMatrix() const;

  Vector3 WorldToViewportPoint(Vector3 position) const;
  Vector3 ViewportToWorldPoint(Vector3 position) const;
  Vector3 WorldToScreenPoint(Vector3 position) const;
  Vector3 ViewportToScreenPoint(Vector3 position) const;
  Vector3 ScreenToViewportPoint(Vector3 position) const;
  // From the near clip plane through the point (its z is not used); along the view axis when
  // orthographic, away from the camera's position otherwise.
  Ray ViewportPointToRay(Vector3 position) const;
  Ray ScreenPointToRay(Vector3 position) const;

  // Clears the target texture to the background colour; the screen keeps no pixels.
  void Render();

  // The overlay cameras a base camera draws after itself, in order.
  std::vector<Ref<Camera>>& CameraStack() { return cameraStack_; }

  void Fields(FieldSink& sink) override;

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  Rect ClampedRect() const;

  float depth_ = 0.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float fieldOfView_ = 60.0f;
  float nearClipPlane_ = 0.3f;
  float farClipPlane_ = 1000.0f;
  Color backgroundColor_ = Color::black;
  int renderType_ = static_cast<int>(CameraRenderType::Base);
  Rect rect_{0.0f, 0.0f, 1.0f, 1.0f};
  std::shared_ptr<RenderTexture> targetTexture_;
  std::vector<Ref<Camera>> cameraStack_;
};

}  // namespace engine
