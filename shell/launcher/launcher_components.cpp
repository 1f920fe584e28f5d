/*
 * Registers TextLocalization with the given factory, the one component type added here.
 */
#include "shell/launcher/launcher_components.h"

#include "engine/core/component_factory.h"
#include "shell/launcher/text_localization.h"

namespace UIKit {

void RegisterLauncherComponents(engine::ComponentFactory& factory) {
  factory.Register<TextLocalization>();
}

}  // namespace UIKit
