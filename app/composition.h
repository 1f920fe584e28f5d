#pragma once

namespace engine {
class World;
}

namespace tarnwick {

// What the layers above the Lua host bring to a World before the host starts: the component
// types content may name and the launcher's Lua bindings.
void ComposeWorld(engine::World& world);

}  // namespace tarnwick
