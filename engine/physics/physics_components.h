#pragma once

namespace engine {

class ComponentFactory;

// Lets content name the colliders.
void RegisterPhysicsComponents(ComponentFactory& factory);

}  // namespace engine
