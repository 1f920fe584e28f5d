#include "shell/launcher/launcher_components.h"

#include "engine/core/component_factory.h"
#include "engine/core/world.h"
#include "shell/foundation/scene_helper.h"
#include "shell/launcher/text_localization.h"

namespace UIKit {

void RegisterLauncherComponents(engine::ComponentFactory& factory) {
  factory.Register<TextLocalization>();
}

void ConnectSceneHelper(engine::World& world) {
  Common::Utils::SceneHelper::ArabicAlignmentOf(world) = [](const engine::RichTextLabel& label) {
    const auto* localised = dynamic_cast<const TextLocalization*>(&label);
    return localised ? static_cast<int>(localised->arabicAlignment()) : 0;
  };
}

}  // namespace UIKit
