#include "engine/render/camera.h"

namespace engine {

void Camera::Fields(FieldSink& sink) {
  Behaviour::Fields(sink);
  sink("depth", depth_);
  sink("orthographic", orthographic_);
  sink("orthographicSize", orthographicSize_);
  sink("fieldOfView", fieldOfView_);
  sink("backgroundColor", backgroundColor_);
  sink("renderType", renderType_);
}

}  // namespace engine
