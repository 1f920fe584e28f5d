/*
 * Prepares a test world for the launcher's views and counts objects by name in its tree.
 */
#include "shell/launcher/view_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "engine/core/component_factory.h"
#include "engine/core/transform.h"
#include "engine/device/device_values.h"
#include "engine/ui/ui_components.h"
#include "shell/foundation/aribic_set_scale_x.h"
#include "shell/launcher/launcher_components.h"

namespace Game::test {

namespace fs = std::filesystem;

void UseSampleViews(engine::World& world, const std::string& systemLanguage) {
  // The component types are registered first, so they are known before any view is made from the
  // copied templates.
  auto& factory = world.Service<engine::ComponentFactory>();
  engine::RegisterUiComponents(factory);
  factory.Register<AribicSetScaleX>();
  UIKit::RegisterLauncherComponents(factory);
  const fs::path resources = fs::path(world.GetPaths().streamingAssetsPath) / "Resources";
  std::error_code error;
  fs::create_directories(resources, error);
  fs::copy(fs::path(TARNWICK_SAMPLE_PATH) / "Resources", resources, fs::copy_options::recursive,
           error);
  // A failure returns from this function only: the test records it and goes on, with the language
  // not set.
  ASSERT_FALSE(error) << error.message();
  world.Service<engine::DeviceValues>().systemLanguage = systemLanguage;
}

// Walks the tree depth first; the root itself counts when its name matches.
int CountNamed(const engine::SceneObject& root, const std::string& name) {
  int count = root.Name() == name ? 1 : 0;
  const engine::Transform& transform = root.GetTransform();
  for (int i = 0; i < transform.ChildCount(); ++i) {
    count += CountNamed(transform.GetChild(i).GetSceneObject(), name);
  }
  return count;
}

}  // namespace Game::test
