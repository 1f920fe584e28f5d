#pragma once

namespace engine {

class ComponentFactory;

// Lets content name the UI components: rect transforms, canvases, scalers, graphics and
// controls.
void RegisterUiComponents(ComponentFactory& factory);

}  // namespace engine
