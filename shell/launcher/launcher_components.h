#pragma once

namespace engine {
class ComponentFactory;
class World;
}  // namespace engine

namespace UIKit {

// Lets content name the launcher's components.
void RegisterLauncherComponents(engine::ComponentFactory& factory);
// Lets the scene helpers read the localised label's right-to-left alignment.
void ConnectSceneHelper(engine::World& world);

}  // namespace UIKit
