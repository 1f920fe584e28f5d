#pragma once

namespace engine {
class ComponentFactory;
}

namespace UIKit {

// Lets content name the launcher's components.
void RegisterLauncherComponents(engine::ComponentFactory& factory);

}  // namespace UIKit
