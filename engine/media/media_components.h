#pragma once

namespace engine {

class ComponentFactory;

// Lets content name the media components (the timeline director).
void RegisterMediaComponents(ComponentFactory& factory);

}  // namespace engine
