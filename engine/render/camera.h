#pragma once

#include "engine/core/component.h"
#include "engine/math/color.h"

namespace engine {

enum class CameraRenderType { Base = 0, Overlay = 1 };

// A view of the scene; data only (nothing is drawn).
class Camera : public Behaviour {
  ENGINE_COMPONENT(Camera)

 public:
  float Depth() const { return depth_; }
  void SetDepth(float depth) { depth_ = depth; }
  bool Orthographic() const { return orthographic_; }
  void SetOrthographic(bool value) { orthographic_ = value; }
  float OrthographicSize() const { return orthographicSize_; }
  void SetOrthographicSize(float size) { orthographicSize_ = size; }
  float FieldOfView() const { return fieldOfView_; }
  void SetFieldOfView(float degrees) { fieldOfView_ = degrees; }
  Color BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(Color color) { backgroundColor_ = color; }
  CameraRenderType RenderType() const { return static_cast<CameraRenderType>(renderType_); }
  void SetRenderType(CameraRenderType type) { renderType_ = static_cast<int>(type); }

  void Fields(FieldSink& sink) override;

 private:
  float depth_ = 0.0f;
  bool orthographic_ = false;
  float orthographicSize_ = 5.0f;
  float fieldOfView_ = 60.0f;
  Color backgroundColor_ = Color::black;
  int renderType_ = static_cast<int>(CameraRenderType::Base);
};

}  // namespace engine
