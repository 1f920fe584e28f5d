/*
 * Registers the camera and renderer types with the given factory; a further render component needs
 * its own line here.
 */
#include "engine/render/render_components.h"

#include "engine/core/component_factory.h"
#include "engine/render/camera.h"
#include "engine/render/renderer.h"

namespace engine {

void RegisterRenderComponents(ComponentFactory& factory) {
  factory.Register<Camera>();
  factory.Register<MeshRenderer>();
  factory.Register<SkinnedMeshRenderer>();
  factory.Register<LineRenderer>();
}

}  // namespace engine
