#pragma once

namespace engine {

class ComponentFactory;

// Lets content name the render components (cameras and renderers).
void RegisterRenderComponents(ComponentFactory& factory);

}  // namespace engine
